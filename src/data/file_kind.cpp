#include "file_kind.h"

#include "xml_document.h"

#include <QFile>

namespace ruvo {

FileKind DetectFileKind(const QString& path) {
    QFile f(path);
    if (!f.exists())
        return FileKind::Missing;
    if (!f.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    const QByteArray head = f.read(512);
    if (head.startsWith(QByteArray("\x05RDRVB", 6)))
        return FileKind::TableFile;
    if (head.contains("<bus")) {
        pugi::xml_document doc;
        if (f.size() < (64 << 20) && ParseXmlDocument(head + f.readAll(), doc) &&
            SameNameIgnoringCase(doc.document_element().name(), "bus"))
            return FileKind::ProjectXml;
    }
    return FileKind::Unknown;
}

QString FileKindName(FileKind kind) {
    switch (kind) {
    case FileKind::Missing:
        return QStringLiteral("文件不存在");
    case FileKind::TableFile:
        return QStringLiteral("工程数据表文件");
    case FileKind::ProjectXml:
        return QStringLiteral("工程信息文件 ATemp.xml");
    case FileKind::Unknown:
        break;
    }
    return QStringLiteral("无法识别的文件");
}

} // namespace ruvo
