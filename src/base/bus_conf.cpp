/*
 * Writes small XML descriptors by filling fixed templates and replacing the destination file in
 * one step. WriteBusConf puts the price standard from Config.ini, escaped, into a file in the
 * state folder; WriteBusConfSl writes a constant document to a path the caller chooses. Both go
 * through writeAtomically, which insists on an existing folder, so only the second creates one
 * first.
 */
#include "bus_conf.h"

#include "atomic_file.h"
#include "ini_file.h"
#include "program_folder.h"

#include <QDir>
#include <QFileInfo>
#include <stdexcept>

namespace ruvo {
namespace {

constexpr char Declaration[] = R"(<?xml version="1.0" encoding="UTF-8"?>)";
// The %1 is filled by QString::arg, and the files count must match the number of file elements
// listed.
constexpr char BusTemplate[] =
    R"(<bus prjversion="1" prjname="" companyname="" prjid="" version="1.0.0.1" prjlawer="" prjzjy="" prjjjgf="%1">)"
    R"( <files count="2"> <file name="" location="" type=".RD" description=""/>)"
    R"( <file name="" location="" type=".pdf" description=""/> </files> </bus>)";
constexpr char BusSlTemplate[] =
    R"(<bus prjversion="1" prjname="" companyname="" prjid="" version="1.0.0.1" prjlawer="" prjzjy="" prjtype="sl"> </bus>)";

// Into a folder that is there: a descriptor is never what makes its folder.
void writeAtomically(const QString& path, const QByteArray& bytes) {
    // Checked here because ReplaceFileContents would otherwise create the missing folder itself.
    if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
        throw std::runtime_error(QStringLiteral("无法写入文件“%1”：文件夹不存在").arg(path).toStdString());
    ReplaceFileContents(path, bytes);
}

} // namespace

// Works in a single pass, so the ampersand of an inserted entity is not escaped again: a<b&c
// becomes a&lt;b&amp;c.
QString XmlEscapeAttribute(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        switch (c) {
        case u'&': out += QStringLiteral("&amp;"); break;
        case u'<': out += QStringLiteral("&lt;"); break;
        case u'>': out += QStringLiteral("&gt;"); break;
        case u'"': out += QStringLiteral("&quot;"); break;
        case u'\'': out += QStringLiteral("&apos;"); break;
        // Attribute values normalise raw white space: keep it as references.
        case u'\t': out += QStringLiteral("&#9;"); break;
        case u'\n': out += QStringLiteral("&#10;"); break;
        case u'\r': out += QStringLiteral("&#13;"); break;
        default:
            if (c < 0x20 || c == 0xFFFE || c == 0xFFFF)
                break; // not allowed in XML 1.0 at all
            // Characters above U+FFFF take two units: U+20000 is D840 DC00. Both are copied
            // together, and the extra increment keeps the second from being seen alone.
            if (QChar::isHighSurrogate(c)) {
                if (i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                    out += text[i];
                    out += text[++i];
                }
                break; // a lone surrogate cannot be encoded
            }
            // A low half that gets here has no high half before it, since pairs are consumed
            // above, so it is dropped.
            if (QChar::isLowSurrogate(c))
                break;
            out += text[i];
        }
    }
    return out;
}

QString ReadPriceStandard() {
    return TIniFile(ProgramFolder() + QStringLiteral("Config.ini"))
        .ReadString(QStringLiteral("Other"), QStringLiteral("prjjjgf"), QString());
}

void WriteBusConf() {
    // Escaping comes before insertion, so quotes or angle brackets in the setting cannot end the
    // attribute early.
    const QString body = QString::fromUtf8(BusTemplate).arg(XmlEscapeAttribute(ReadPriceStandard()));
    writeAtomically(StateFolder() + QStringLiteral("BusConf.xml"), QByteArray(Declaration) + body.toUtf8());
}

void WriteBusConfSl(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        throw std::runtime_error(QStringLiteral("无法创建文件夹“%1”").arg(folder).toStdString());
    writeAtomically(path, QByteArray(Declaration) + QByteArray(BusSlTemplate));
}

} // namespace ruvo
