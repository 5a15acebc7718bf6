/*
 * Tells what a file is from its leading bytes, looking deeper only where those leave the answer
 * open. DetectFileKind tries one signature after another on at most 512 bytes. A zip container
 * goes on to ZipContainerKind, which judges by entry names and then by the path's suffix, while a
 * database or XML candidate must also open or parse before it is accepted. The other two functions
 * turn the resulting kind into display text and a fixed key.
 */
#include "file_kind.h"

#include "edf_file.h"
#include "packed_tender.h"
#include "xml_document.h"
#include "zip_container.h"

#include <QFile>
#include <QFileInfo>

namespace ruvo {
namespace {

// A container that cannot be listed gives Unknown instead of passing the exception on.
FileKind ZipContainerKind(const QString& path) {
    QList<TZipEntryInfo> entries;
    try {
        entries = ListZipContainer(path);
    } catch (const std::exception&) {
        return FileKind::Unknown;
    }
    bool busConf = false, setInfo = false, interfaceXml = false;
    for (const TZipEntryInfo& e : entries) {
        // Only the part after the last slash counts, so "a/b/BusConf.xml" is taken as BusConf.xml.
        const QString name = e.name.section(QLatin1Char('/'), -1);
        busConf |= name.compare(QStringLiteral("BusConf.xml"), Qt::CaseInsensitive) == 0;
        setInfo |= name.compare(QStringLiteral("setinfo.ini"), Qt::CaseInsensitive) == 0;
        interfaceXml |= name.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive) &&
                        name.compare(QStringLiteral("BusConf.xml"), Qt::CaseInsensitive) != 0;
    }
    // The order decides: setinfo.ini wins even beside a BusConf.xml. With neither of them, an
    // empty entry list included, the result is ProjectPackage.
    if (setInfo)
        return FileKind::SettingsArchive;
    if (!busConf)
        return FileKind::ProjectPackage;
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == u"zbs")
        return FileKind::TenderFile;
    if (ext == u"tbs")
        return FileKind::BidFile;
    // Only a tender file carries the interface data beside its descriptor.
    return interfaceXml ? FileKind::TenderFile : FileKind::BidFile;
}

} // namespace

FileKind DetectFileKind(const QString& path) {
    QFile f(path);
    if (!f.exists())
        return FileKind::Missing;
    // A directory passes the existence test above and ends here as Unknown.
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly))
        return FileKind::Unknown;
    const QByteArray head = f.read(512);
    f.close();
    if (head.startsWith(QByteArray("\x05RDRVB", 6)))
        return FileKind::TableFile;
    if (head.startsWith(QByteArray(kZipLocalSignature, 4)) || head.startsWith(QByteArray(kZipEndSignature, 4)))
        return ZipContainerKind(path);
    if (head.startsWith(kPackedTenderMagic))
        return FileKind::PackedTender;
    // The explicit length of 16 keeps the closing NUL in the comparison; a QByteArray built from
    // the bare literal would stop before it.
    if (head.startsWith(QByteArray("SQLite format 3\0", 16))) {
        TBaseZbFile edf;
        return edf.Open(path) ? FileKind::EdfTender : FileKind::Unknown;
    }
    // Finding "<bus" is only a cheap first test, since "<business" matches too; the root element's
    // name settles it after parsing. A file of 64 << 20 = 67108864 bytes or more is not parsed and
    // comes out as Unknown.
    if (head.contains("<bus")) {
        pugi::xml_document doc;
        if (QFileInfo(path).size() < (64 << 20) && LoadXmlDocument(path, doc) &&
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
    case FileKind::ProjectPackage:
        return QStringLiteral("工程文件(.RD)");
    case FileKind::TenderFile:
        return QStringLiteral("招标文件(.zbs)");
    case FileKind::BidFile:
        return QStringLiteral("投标文件(.tbs)");
    case FileKind::SettingsArchive:
        return QStringLiteral("启动设置文件 setinfo");
    case FileKind::PackedTender:
        return QStringLiteral("接收的招标文件（打包格式）");
    case FileKind::EdfTender:
        return QStringLiteral("接收的招标文件（EDF格式）");
    case FileKind::Unknown:
        // Unknown leaves the switch for the shared return, which also catches a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("无法识别的文件");
}

const char* FileKindKey(FileKind kind) {
    switch (kind) {
    case FileKind::Missing:
        return "missing";
    case FileKind::TableFile:
        return "table-file";
    case FileKind::ProjectXml:
        return "project-xml";
    case FileKind::ProjectPackage:
        return "project-package";
    case FileKind::TenderFile:
        return "tender-file";
    case FileKind::BidFile:
        return "bid-file";
    case FileKind::SettingsArchive:
        return "settings-archive";
    case FileKind::PackedTender:
        return "packed-tender";
    case FileKind::EdfTender:
        return "edf-tender";
    case FileKind::Unknown:
        break;
    }
    return "unknown";
}

} // namespace ruvo
