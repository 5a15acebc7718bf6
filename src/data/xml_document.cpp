/*
 * Parses XML from a file or a buffer into a pugixml document and writes such a document back.
 * LoadXmlDocument only fetches the bytes; ParseXmlDocument turns GBK family text into UTF-8,
 * parses it, and on failure combines ParseReason with LineAndColumn into a message. Saving sets
 * the declaration, serialises the document in memory and passes the bytes to WriteFileAtomically.
 * Loading reports failure by its return value, saving by an exception.
 */
#include "xml_document.h"

#include "atomic_file.h"
#include "error.h"
#include "gbk_codec.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <algorithm>
#include <sstream>
#include <unistd.h>

namespace ruvo {

// qstricmp accepts null pointers: two nulls are equal, and a null differs from a name.
bool SameNameIgnoringCase(const char* a, const char* b) { return qstricmp(a, b) == 0; }

namespace {

// The parser's reasons in the user's language.
QString ParseReason(const pugi::xml_parse_result& r) {
    switch (r.status) {
    case pugi::status_out_of_memory:
        return QStringLiteral("内存不足");
    case pugi::status_unrecognized_tag:
        return QStringLiteral("无法识别的标记");
    case pugi::status_bad_pi:
        return QStringLiteral("处理指令或声明有误");
    case pugi::status_bad_comment:
        return QStringLiteral("注释有误");
    case pugi::status_bad_cdata:
        return QStringLiteral("CDATA 段有误");
    case pugi::status_bad_doctype:
        return QStringLiteral("文档类型声明有误");
    case pugi::status_bad_pcdata:
        return QStringLiteral("文本内容有误");
    case pugi::status_bad_start_element:
        return QStringLiteral("开始标记有误");
    case pugi::status_bad_attribute:
        return QStringLiteral("属性有误（引号或等号缺失）");
    case pugi::status_bad_end_element:
        return QStringLiteral("结束标记有误");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("结束标记与开始标记不配对");
    case pugi::status_no_document_element:
        return QStringLiteral("没有根元素");
    default:
        // A status without a wording of its own falls back on pugixml's English description.
        return QString::fromUtf8(r.description());
    }
}

} // namespace

void LineAndColumn(const QByteArray& utf8, qsizetype offset, int* line, int* column) {
    offset = std::clamp<qsizetype>(offset, 0, utf8.size());
    int l = 1;
    int c = 1;
    for (qsizetype i = 0; i < offset; ++i) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b == '\n') {
            ++l;
            c = 1;
        } else if ((b & 0xC0) != 0x80) { // continuation bytes belong to the character before
            ++c;
        }
    }
    *line = l;
    *column = c;
}

bool ParseXmlDocument(const QByteArray& bytes, pugi::xml_document& doc, QString* error, TXmlErrorPlace* place) {
    QByteArray data = bytes;
    // The encoding named in the declaration decides; GBK family files become UTF-8 here.
    static const QRegularExpression decl(QStringLiteral(R"(^\s*<\?xml[^>]*encoding\s*=\s*["']([^"']+)["'])"),
                                         QRegularExpression::CaseInsensitiveOption);
    // Latin-1 maps each byte to one character, so match positions are also byte offsets. The
    // declaration is looked for in the first 200 bytes only.
    const auto m = decl.match(QString::fromLatin1(bytes.left(200)));
    if (m.hasMatch()) {
        const QString enc = m.captured(1).toLower();
        if (enc == u"gbk" || enc == u"gb2312" || enc == u"gb18030" || enc == u"cp936") {
            // The positions found in the original bytes still fit the transcoded text, because the
            // part of the declaration before the encoding name is ASCII and keeps its length.
            data = gbk::Decode(bytes).toUtf8();
            // The declaration no longer tells the truth about the bytes.
            data.replace(m.capturedStart(1), m.capturedLength(1), "UTF-8");
        }
    }
    // parse_declaration keeps the declaration as a node, which parse_default drops;
    // SaveXmlDocument then finds it and rewrites it. Naming the encoding keeps pugixml from
    // guessing it.
    const pugi::xml_parse_result r = doc.load_buffer(data.constData(), data.size(),
                                                     pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r) {
        int line = 0;
        int column = 0;
        // The parser's offset counts in the transcoded text, so `data` is measured here and not
        // `bytes`.
        LineAndColumn(data, qsizetype(r.offset), &line, &column);
        if (error)
            *error = QStringLiteral("%1（第 %2 行第 %3 列）").arg(ParseReason(r)).arg(line).arg(column);
        if (place)
            *place = {line, column, ParseReason(r)};
        return false;
    }
    return true;
}

bool LoadXmlDocument(const QString& path, pugi::xml_document& doc, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return ParseXmlDocument(f.readAll(), doc, error);
}

void SaveXmlDocument(pugi::xml_document& doc, const QString& path) {
    // An empty document gives a null node here, which also leads to a new declaration being put in
    // front.
    pugi::xml_node first = doc.first_child();
    if (first.type() != pugi::node_declaration)
        first = doc.prepend_child(pugi::node_declaration);
    // Old attributes go first, so that a former encoding name or a second version attribute cannot
    // remain.
    first.remove_attributes();
    first.append_attribute("version") = "1.0";
    first.append_attribute("encoding") = "UTF-8";
    // The whole text is built in memory before the target file is touched.
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    WriteFileAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) { ReplaceFileContents(path, bytes); }

} // namespace ruvo
