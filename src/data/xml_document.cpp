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

bool SameNameIgnoringCase(const char* a, const char* b) { return qstricmp(a, b) == 0; }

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
    const auto m = decl.match(QString::fromLatin1(bytes.left(200)));
    if (m.hasMatch()) {
        const QString enc = m.captured(1).toLower();
        if (enc == u"gbk" || enc == u"gb2312" || enc == u"gb18030" || enc == u"cp936") {
            data = gbk::Decode(bytes).toUtf8();
            // The declaration no longer tells the truth about the bytes.
            data.replace(m.capturedStart(1), m.capturedLength(1), "UTF-8");
        }
    }
    const pugi::xml_parse_result r = doc.load_buffer(data.constData(), data.size(),
                                                     pugi::parse_default | pugi::parse_declaration, pugi::encoding_utf8);
    if (!r) {
        int line = 0;
        int column = 0;
        LineAndColumn(data, qsizetype(r.offset), &line, &column);
        if (error)
            *error = QStringLiteral("%1（第 %2 行第 %3 列）").arg(QString::fromUtf8(r.description())).arg(line).arg(column);
        if (place)
            *place = {line, column, QString::fromUtf8(r.description())};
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
    pugi::xml_node first = doc.first_child();
    if (first.type() != pugi::node_declaration)
        first = doc.prepend_child(pugi::node_declaration);
    first.remove_attributes();
    first.append_attribute("version") = "1.0";
    first.append_attribute("encoding") = "UTF-8";
    std::ostringstream out;
    doc.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    const std::string text = out.str();
    WriteFileAtomically(path, QByteArray(text.data(), static_cast<qsizetype>(text.size())));
}

void WriteFileAtomically(const QString& path, const QByteArray& bytes) { ReplaceFileContents(path, bytes); }

} // namespace ruvo
