// unpack, pack and make-setinfo: the zip containers of the program for tendering platforms.

#include "cli.h"
#include "atomic_file.h"
#include "error.h"
#include "folders.h"
#include "packages.h"
#include "program_folder.h"
#include "packed_tender.h"
#include "scratch_files.h"
#include "settings.h"
#include "setinfo_archive.h"
#include "zip_container.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>

namespace ruvo::cli {
namespace {

// An absent or empty role gives the caller's fallback; the settings archive is not consulted here,
// as it is in TenderRole.
bool IsTenderRole(const Args& a, bool fallback) {
    const QString role = a.Option(QStringLiteral("role"));
    if (role.isEmpty())
        return fallback;
    if (role == u"tender")
        return true;
    if (role == u"bid")
        return false;
    throw UsageError{QStringLiteral("--role 只能是 tender 或 bid")};
}

QString RequireOutput(const Args& a) {
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("缺少 -o")};
    return out;
}

// A received tender in the packer container: its body (zip or 7z) unpacked into `dest`. The body is
// taken out of a copy and unpacked beside the destination first, so that a damaged file leaves the
// destination as it was.
void UnpackPackedTender(const QString& file, const QString& dest) {
    if (!IsPackedTender(file))
        throw Error(QStringLiteral("文件“%1”的打包格式不完整或校验错误").arg(file));
    const QString body = StateFolder() + QStringLiteral("packed-body");
    // QFile::copy does not overwrite, so a body left by an interrupted run has to go first.
    QFile::remove(body);
    if (!QFile::copy(file, body))
        throw Error(QStringLiteral("无法读取文件“%1”").arg(file));
    // The copy takes over the permissions of its source; without the write bit, a read-only tender
    // could not be worked on in place by ExtractPackedBody.
    QFile(body).setPermissions(QFile(body).permissions() | QFileDevice::WriteOwner);
    if (!ExtractPackedBody(body))
        throw Error(QStringLiteral("文件“%1”中的内容超出文件范围").arg(file));
    const QFileInfo target(dest);
    if (!QDir().mkpath(target.absolutePath()))
        throw Error(QStringLiteral("无法创建文件夹“%1”").arg(target.absolutePath()));
    // A sibling of the destination, so the renames below normally stay on one file system:
    // /data/out is staged in a folder whose name begins with /data/.out.unpack-
    TScratchEntry staging(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".unpack-"),
                          TScratchEntry::Folder);
    if (!staging.isValid())
        throw Error(QStringLiteral("无法在“%1”中创建临时文件夹：%2")
                        .arg(target.absolutePath(), SystemErrorText(staging.error())));
    QString why;
    const bool unpacked = UnzipWithZip7(body, staging.path(), &why);
    // Removed before the result is looked at, so neither outcome of the unpacking leaves the body
    // behind.
    QFile::remove(body);
    if (!unpacked)
        throw Error(QStringLiteral("无法解开文件“%1”的内容：%2").arg(file, why));
    QDir().mkpath(dest);
    for (const QFileInfo& f : QDir(staging.path()).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        const QString to = QDir(dest).filePath(f.fileName());
        // QDir::rename does not replace an existing entry, so the old one goes first. A real
        // folder is removed whole, not merged; of a link to a folder just the link goes, since a
        // recursive removal would reach into the folder it points to. Entries of the destination
        // without a namesake stay.
        if (QFileInfo(to).isDir() && !QFileInfo(to).isSymLink())
            QDir(to).removeRecursively();
        else
            QFile::remove(to);
        if (!QDir().rename(f.absoluteFilePath(), to))
            throw Error(QStringLiteral("无法写入“%1”").arg(to));
    }
    QDirIterator it(dest, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList names;
    // The walk covers the destination, so files that were there before are listed too. Cutting the
    // folder's length plus one slash gives relative names: under /data/out (9 characters) the path
    // /data/out/x/a.xml loses 10 and prints as x/a.xml.
    while (it.hasNext())
        names << it.next().mid(QDir(dest).absolutePath().size() + 1);
    names.sort();
    for (const QString& n : names)
        Out(n + QLatin1Char('\n'));
}

int Unpack(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o"), QStringLiteral("password")}, {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString file = a.positional[0];
    const QString dest = RequireOutput(a);
    QString password;
    if (a.options.contains(QStringLiteral("password"))) {
        password = a.Option(QStringLiteral("password"));
    } else {
        // Project packages carry no password; tender and bid files the archive password.
        const QString suffix = QFileInfo(file).suffix().toLower();
        // The suffix is lowered, so A.ZBS also gets the configured password; other suffixes are
        // tried with an empty one. An explicit --password, even an empty one, bypasses this
        // choice.
        if (suffix == u"zbs" || suffix == u"tbs")
            password = LoadSwitches().ArchivePassword;
    }
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(file));
    // Decided by the header in the file, not by the suffix, and ahead of the ordinary archive
    // path; the password chosen above plays no part here. The paths are made absolute because the
    // helper derives the staging folder and the relative names from them.
    if (ReadPackedTenderHeader(file)) {
        UnpackPackedTender(QFileInfo(file).absoluteFilePath(), QFileInfo(dest).absoluteFilePath());
        return Ok;
    }
    QString why;
    if (!UnpackArchive(file, dest, password, &why))
        throw Error(why);
    // These names come from the archive itself, so unlike the packed tender's list they leave out
    // what the folder held before.
    const QList<TZipEntryInfo> entries = ListZipContainer(file);
    for (const TZipEntryInfo& e : entries)
        Out(e.name + QLatin1Char('\n'));
    return Ok;
}

int Pack(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o"), QStringLiteral("kind"), QStringLiteral("role"),
                                    QStringLiteral("password")},
                             {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件夹")};
    const QString dir = a.positional[0];
    const QString out = RequireOutput(a);
    const QString kind = a.Option(QStringLiteral("kind"));
    if (!QFileInfo(dir).isDir())
        throw Error(QStringLiteral("文件夹“%1”不存在").arg(dir));
    const TSwitches switches = LoadSwitches();
    QString why;
    // A project package takes the role and two switches but no password; --role is read in this
    // branch alone.
    if (kind == u"rd") {
        TPackOptions o;
        o.workingFolder = dir;
        o.isTender = IsTenderRole(a, false);
        o.BZSM = switches.BZSM;
        o.TBHFL = switches.TBHFL;
        if (!PackProject(out, o, &why))
            throw Error(QStringLiteral("压缩文件失败：%1").arg(why));
        return Ok;
    }
    if (kind != u"zbs" && kind != u"tbs")
        throw UsageError{QStringLiteral("--kind 只能是 rd、zbs 或 tbs")};
    // Every file of the folder under its own name, the descriptor last.
    QStringList files;
    QString busConf;
    // Just the files directly in the folder are packed, hidden ones included; subfolders and links
    // are passed over. Sorting by name keeps the order the same from run to run.
    const QFileInfoList list = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : list) {
        // The match is case-sensitive: a busconf.xml would join the ordinary files and the check
        // below would report the descriptor as lacking.
        if (fi.fileName() == u"BusConf.xml")
            busConf = fi.absoluteFilePath();
        else
            files << fi.absoluteFilePath();
    }
    if (busConf.isEmpty())
        throw Error(QStringLiteral("文件夹“%1”中缺少 BusConf.xml").arg(dir));
    files << busConf;
    // Testing for presence rather than for text lets an empty --password replace the configured
    // one.
    const QString password =
        a.options.contains(QStringLiteral("password")) ? a.Option(QStringLiteral("password")) : switches.ArchivePassword;
    if (!PackFiles(files, out, password, &why))
        throw Error(QStringLiteral("压缩失败！%1").arg(why));
    return Ok;
}

int MakeSetInfoCommand(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("o"), QStringLiteral("role"), QStringLiteral("title"),
                              QStringLiteral("area-code"), QStringLiteral("other2"), QStringLiteral("other3"),
                              QStringLiteral("start-image")},
                             {});
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("多余的参数 %1").arg(a.positional[0])};
    if (a.Option(QStringLiteral("role")).isEmpty())
        throw UsageError{QStringLiteral("缺少 --role")};
    TSetInfoContent c;
    // The role was required above, so the fallback is never used here.
    c.isTender = IsTenderRole(a, false);
    c.title = a.Option(QStringLiteral("title"));
    c.areaCode = a.Option(QStringLiteral("area-code"));
    c.other2 = a.Option(QStringLiteral("other2"));
    c.other3 = a.Option(QStringLiteral("other3"));
    c.startImage = a.Option(QStringLiteral("start-image"));
    MakeSetInfo(RequireOutput(a), c, LoadSwitches().SettingsArchivePassword);
    return Ok;
}

} // namespace

// Each entry joins a command word with its synopsis and handler. The synopsis is plain text, so it
// has to be kept in step by hand with the options its handler passes to ParseArgs.
void AddArchiveCommands(QList<Command>& commands) {
    commands.push_back({"unpack", "unpack 文件 -o 文件夹 [--password 密码]", Unpack});
    commands.push_back({"pack", "pack 文件夹 -o 文件 --kind rd|zbs|tbs [--role tender|bid] [--password 密码]", Pack});
    commands.push_back({"make-setinfo",
                        "make-setinfo --role tender|bid -o 文件 [--title 标题] [--area-code 地区编码] "
                        "[--other2 文本] [--other3 文本] [--start-image 图片]",
                        MakeSetInfoCommand});
}

} // namespace ruvo::cli
