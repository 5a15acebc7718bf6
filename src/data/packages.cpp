/*
 * Builds and opens the zip-based project, tender and bid packages, and keeps BusConf.xml, the
 * descriptor naming their contents, in step with them. ProjectPackageEntries settles which
 * working-folder files go in and in what order, PackProject writes them as one package, and
 * PackFiles wraps a given list of files under a password. UpdateBusConfForPackage has to run
 * before BusConf.xml itself is packed, or the container carries the old names. OpenTenderOrBidFile
 * goes the other way: it unpacks through UnpackArchive, then lets the unpacked BusConf.xml say
 * which files are the package and the PDF.
 */
#include "packages.h"

#include "bus_conf.h"
#include "error.h"
#include "folders.h"
#include "program_folder.h"
#include "rv_xml_database.h"
#include "xml_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <algorithm>
#include <vector>

#include <sys/stat.h>

namespace ruvo {
namespace {

// A regular file that is not a link, so a package never carries something from elsewhere.
bool IsPlainFile(const QString& path) {
    struct stat st {};
    // lstat describes a link itself instead of following it, so a link to a regular file fails
    // S_ISREG, as do folders and missing paths.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// Makes the path absolute and ends it with exactly one slash, so callers can append a file name
// directly; the root "/" already ends with one and gets no second.
QString Folder(const QString& folder) {
    QString f = QDir(folder).absolutePath();
    if (!f.endsWith(QLatin1Char('/')))
        f += QLatin1Char('/');
    return f;
}

// Reuses an attribute that is already there, so repeated updates of the same document never add a
// second one of the same name.
void SetAttribute(pugi::xml_node node, const char* name, const QString& value) {
    pugi::xml_attribute a = node.attribute(name);
    if (!a)
        a = node.append_attribute(name);
    a.set_value(value.toUtf8().constData());
}

void DescribeFile(pugi::xml_node file, const QString& name, const char* type, const QString& description) {
    SetAttribute(file, "name", name);
    SetAttribute(file, "location", QString());
    SetAttribute(file, "type", QString::fromLatin1(type));
    SetAttribute(file, "description", description);
}

// Lets callers pass a null `error` when they don't want the reason.
void Fail(QString* error, const QString& message) {
    if (error)
        *error = message;
}

} // namespace

QStringList ProjectPackageEntries(const TPackOptions& o) {
    const QString wf = Folder(o.workingFolder);
    const QString xmlPath = wf + QStringLiteral("ATemp.xml");
    try {
        // Must come before the load below, which throws when the file is not there.
        TXmlFileIO::CreateForPath(xmlPath);
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法创建“%1”：%2").arg(xmlPath, QString::fromUtf8(e.what())));
    }

    QStringList entries;
    // Held back to close the list. A sub-project entry naming "Info.ini" is skipped by addNamed,
    // otherwise it would pull that file forward.
    const QStringList last = {QStringLiteral("ATemp.xml"), QStringLiteral("Info.ini")};
    // The first mention of a name fixes its place; later duplicates, empty names and names without
    // a plain file behind them are dropped silently.
    auto add = [&](const QString& name) {
        if (!name.isEmpty() && !entries.contains(name) && IsPlainFile(wf + name))
            entries << name;
    };
    for (const char16_t* name : {u"ATemp.zb", u"ATemp.tb", u"FLSZ.ini", u"ATemp.arr", u"ZB.xml", u"Version.ini"})
        add(QString::fromUtf16(name));
    if (o.BZSM) {
        add(QStringLiteral("招标说明.pdf"));
        if (!o.isTender)
            add(QStringLiteral("投标说明.pdf"));
    }
    if (o.TBHFL && !o.isTender)
        add(QStringLiteral("投标函附录.pdf"));

    pugi::xml_document doc;
    QString why;
    if (!LoadXmlDocument(xmlPath, doc, &why))
        throw Error(QStringLiteral("无法读取“%1”：%2").arg(xmlPath, why));
    const pugi::xml_node root = doc.document_element();
    // The names come from the XML, so PlainFileName reduces them before they are joined to the
    // working folder.
    auto addNamed = [&](const char* attribute, const char* list, const char* item) {
        for (pugi::xml_node e : root.child(list).children(item)) {
            const QString name = PlainFileName(Utf8(e.attribute(attribute).value()));
            if (!last.contains(name))
                add(name);
        }
    };
    addNamed("sprjfilename", "sprjs", "sprj");
    addNamed("filename", "qtzyxms", "qtzyxm");
    for (const QString& name : last)
        add(name);
    return entries;
}

bool PackProject(const QString& packagePath, const TPackOptions& o, QString* error) {
    try {
        const QString wf = Folder(o.workingFolder);
        QList<TZipSource> sources;
        // A name without a deflated form gets a default-constructed TDeflatedEntry from
        // QHash::value.
        for (const QString& name : ProjectPackageEntries(o))
            sources.push_back({wf + name, name, o.deflated.value(name)});
        WriteZipContainer(packagePath, sources);
        return true;
    } catch (const Error& e) {
        Fail(error, e.Message());
    } catch (const std::exception& e) {
        Fail(error, QString::fromUtf8(e.what()));
    }
    return false;
}

bool UnpackArchive(const QString& archive, const QString& destFolder, const QString& password, QString* error,
                   const TZipProgress& progress) {
    try {
        TZipReadOptions options;
        options.password = password;
        options.progress = progress;
        // Every entry either comes out or the extraction throws, so the count equals the entry count.
        const int extracted = ExtractZipContainer(archive, destFolder, options);
        // An archive without entries extracts without throwing, yet counts as a failure here.
        if (extracted > 0)
            return true;
        Fail(error, QStringLiteral("压缩包“%1”中没有文件").arg(QFileInfo(archive).fileName()));
    } catch (const Error& e) {
        Fail(error, e.Message());
    } catch (const std::exception& e) {
        Fail(error, QString::fromUtf8(e.what()));
    }
    return false;
}

bool PackFiles(const QStringList& files, const QString& target, const QString& password, QString* error,
               const TZipProgress& progress) {
    // The new file is written beside the target and renamed over it: the old one stays whole until
    // then, and nothing else (no copy of it) is ever made.
    try {
        QList<TZipSource> sources;
        for (const QString& f : files)
            sources.push_back({f, QFileInfo(f).fileName()});
        // Entry names drop the folder: "/a/b/x.pdf" is stored as "x.pdf", so the listed files need
        // distinct names.
        TZipWriteOptions options;
        options.password = password;
        options.progress = progress;
        WriteZipContainer(target, sources, options);
        return true;
    } catch (const Error& e) {
        Fail(error, e.Message());
    } catch (const std::exception& e) {
        Fail(error, QString::fromUtf8(e.what()));
    }
    return false;
}

void UpdateBusConfForPackage(const TBusConfPackage& p) {
    const QString path = StateFolder() + QStringLiteral("BusConf.xml");
    try {
        if (!QFileInfo::exists(path))
            WriteBusConf();
    } catch (const std::exception& e) {
        throw Error(QString::fromUtf8(e.what()));
    }
    pugi::xml_document doc;
    QString why;
    if (!LoadXmlDocument(path, doc, &why))
        throw Error(QStringLiteral("无法读取“%1”：%2").arg(path, why));
    pugi::xml_node bus = doc.document_element();
    // A document without a root element also ends here, since pugixml gives an empty name for a
    // null node.
    if (std::string_view(bus.name()) != "bus")
        throw Error(QStringLiteral("“%1”的根元素不是 bus").arg(path));

    // In the bidding role the stored prjname stays as it is.
    if (p.isTender)
        SetAttribute(bus, "prjname", p.projectName);
    SetAttribute(bus, "companyname", p.companyName);
    SetAttribute(bus, "prjjjgf", ReadPriceStandard());

    pugi::xml_node files = bus.child("files");
    if (!files)
        files = bus.append_child("files");
    // Counts from 0 and returns a null node when there are n or fewer `file` elements.
    auto nthFile = [&](int n) {
        pugi::xml_node f = files.child("file");
        for (int i = 0; i < n; ++i)
            f = f ? f.next_sibling("file") : f;
        return f;
    };
    // Each pass appends one element until number n exists: with an empty list, fileAt(1) would
    // append two.
    auto fileAt = [&](int n) {
        while (!nthFile(n))
            files.append_child("file");
        return nthFile(n);
    };
    // The first two entries are overwritten whatever type they had. This has to precede the search
    // for ".xml" below: an old ".xml" entry in first place has become ".RD" by then and cannot be
    // taken twice.
    DescribeFile(fileAt(0), QFileInfo(p.packagePath).fileName(), ".RD", QString());
    // Without a PDF this time the entry names none, rather than one of an earlier file.
    const bool hasPdf = !p.pdfPath.isEmpty() && QFileInfo(p.pdfPath).isFile();
    DescribeFile(fileAt(1), hasPdf ? QFileInfo(p.pdfPath).fileName() : QString(), ".pdf", QString());
    std::vector<pugi::xml_node> held{nthFile(0), nthFile(1)};
    if (p.isTender) {
        pugi::xml_node xml;
        for (pugi::xml_node f : files.children("file"))
            if (QString::fromUtf8(f.attribute("type").value()).compare(QStringLiteral(".xml"), Qt::CaseInsensitive) == 0) {
                xml = f;
                break;
            }
        if (!xml)
            xml = files.append_child("file");
        DescribeFile(xml, p.projectName + QStringLiteral(".xml"), ".xml", QStringLiteral("招标标准接口数据"));
        held.push_back(xml);
    }
    // BusConf.xml lives in the program folder and outlasts a run: entries of an earlier run (the
    // tender's interface data in a bid, say) name files this package does not hold.
    for (pugi::xml_node f = files.child("file"); f;) {
        // Fetched before the removal, because a removed node no longer leads to its sibling.
        const pugi::xml_node next = f.next_sibling("file");
        if (std::find(held.begin(), held.end(), f) == held.end())
            files.remove_child(f);
        f = next;
    }
    int count = 0;
    for (pugi::xml_node f = files.child("file"); f; f = f.next_sibling("file"))
        ++count;
    // Counted after the pruning, so it is 3 in the tendering role (package, PDF, interface XML)
    // and 2 in the bidding role, even when the PDF entry has an empty name.
    SetAttribute(files, "count", QString::number(count));
    // The file is written in this one step, so a throw above leaves its previous content on disk.
    SaveXmlDocument(doc, path);
}

std::optional<TOpenedTenderFile> OpenTenderOrBidFile(const QString& path, const QString& password, QString* error) {
    // Cleared first because an empty `error` has a meaning of its own when nothing is returned:
    // BusConf.xml gave no usable package name.
    if (error)
        error->clear();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != u"zbs" && suffix != u"tbs") {
        Fail(error, QStringLiteral("“%1”不是招标文件（.zbs）或投标文件（.tbs）").arg(path));
        return std::nullopt;
    }
    const bool isBid = suffix == u"tbs";
    const QString folder = ProjectsFolder() + (isBid ? QStringLiteral("投标文件/") : QStringLiteral("招标文件/"));
    if (!QFileInfo(path).isFile()) {
        Fail(error, QStringLiteral("文件“%1”不存在").arg(path));
        return std::nullopt;
    }
    QString source = path;
    // Declared outside the block below because QTemporaryFile deletes its file when destroyed, and
    // the unpacking still has to read it.
    QTemporaryFile copy(ProjectsFolder() + QStringLiteral(".open-XXXXXX"));
    if (isBid) {
        // The bid area is emptied first; a file opened from inside it must survive that.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        const QString area = QFileInfo(folder).canonicalFilePath();
        // The added slash keeps a sibling folder whose name merely begins with the area's name
        // from matching. Canonical paths make this work through links too; the area's is empty
        // while the folder does not exist yet.
        if (!area.isEmpty() && canonical.startsWith(area + QLatin1Char('/'))) {
            QFile in(path);
            if (!copy.open() || !in.open(QIODevice::ReadOnly)) {
                Fail(error, QStringLiteral("无法读取文件“%1”").arg(path));
                return std::nullopt;
            }
            while (!in.atEnd())
                copy.write(in.read(1 << 20));
            // Closing flushes the buffered bytes, so that opening the copy by name sees them; the
            // file itself stays until `copy` is destroyed.
            copy.close();
            source = copy.fileName();
        }
        QDir().mkpath(folder);
        // Runs after the copy is made, and before unpacking, so files of a previously opened bid
        // cannot mix with the new ones. The tender folder is not emptied.
        ClearFolder(folder);
    }
    QString why;
    if (!UnpackArchive(source, folder, password, &why)) {
        Fail(error, why);
        return std::nullopt;
    }
    pugi::xml_document doc;
    if (!LoadXmlDocument(folder + QStringLiteral("BusConf.xml"), doc, &why)) {
        Fail(error, QStringLiteral("文件“%1”中没有可读的 BusConf.xml：%2").arg(QFileInfo(path).fileName(), why));
        return std::nullopt;
    }
    // The first entry of the type decides: if its name is refused, the result is empty and later
    // entries of that type are not tried.
    auto named = [&](const QString& type) {
        for (pugi::xml_node f : doc.document_element().child("files").children("file")) {
            if (QString::fromUtf8(f.attribute("type").value()).compare(type, Qt::CaseInsensitive) != 0)
                continue;
            const QString name = Utf8(f.attribute("name").value());
            // Only a file of this folder: a name with a path in it is not taken.
            if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
                name == u"." || name == u"..")
                return QString();
            return name;
        }
        return QString();
    };
    TOpenedTenderFile opened;
    opened.folder = folder;
    const QString package = named(QStringLiteral(".RD"));
    if (package.isEmpty())
        return std::nullopt;
    if (!IsPlainFile(folder + package)) {
        Fail(error, QStringLiteral("文件“%1”中缺少工程文件“%2”").arg(QFileInfo(path).fileName(), package));
        return std::nullopt;
    }
    opened.packagePath = folder + package;
    const QString pdf = named(QStringLiteral(".pdf"));
    // The PDF is optional: a missing one leaves pdfPath empty, whereas a missing package fails the
    // opening.
    if (!pdf.isEmpty() && IsPlainFile(folder + pdf))
        opened.pdfPath = folder + pdf;
    return opened;
}

} // namespace ruvo
