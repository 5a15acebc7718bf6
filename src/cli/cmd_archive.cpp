// unpack, pack and make-setinfo: the zip containers of the program for tendering platforms.

#include "cli.h"
#include "error.h"
#include "packages.h"
#include "settings.h"
#include "setinfo_archive.h"
#include "zip_container.h"

#include <QDir>
#include <QFileInfo>

namespace ruvo::cli {
namespace {

// An absent or empty role gives the fallback; the settings archive is not consulted here. Other
// text is a usage error rather than a silent default.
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

// An option given with an empty value is treated like a missing one.
QString RequireOutput(const Args& a) {
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("缺少 -o")};
    return out;
}

int Unpack(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("o"), QStringLiteral("password")}, {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个文件")};
    const QString file = a.positional[0];
    const QString dest = RequireOutput(a);
    QString password;
    // A given --password replaces the default chosen by suffix, even when it is empty.
    if (a.options.contains(QStringLiteral("password"))) {
        password = a.Option(QStringLiteral("password"));
    } else {
        // Project packages carry no password; tender and bid files the archive password.
        const QString suffix = QFileInfo(file).suffix().toLower();
        // The suffix was lowered first, so "A.ZBS" gets the archive password too. Files with other
        // suffixes are opened with an empty password unless one is given.
        if (suffix == u"zbs" || suffix == u"tbs")
            password = LoadSwitches().ArchivePassword;
    }
    if (!QFileInfo(file).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(file));
    QString why;
    // A failed unpack throws with the reason the call left in why, so the listing below is printed
    // only after success.
    if (!UnpackArchive(file, dest, password, &why))
        throw Error(why);
    // The names are read back from the container rather than from the destination folder, so files
    // that were already there do not appear in the output.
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
    // A project package is built by PackProject from the folder and the switches, so this branch
    // returns before the file list, the descriptor check and the password below, which belong to
    // the zbs and tbs kinds.
    if (kind == u"rd") {
        TPackOptions o;
        o.workingFolder = dir;
        // Without --role the package is made for the bid side.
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
    // Only files directly in the folder are listed: subfolders are not entered and symbolic links
    // are skipped, but hidden files are included. Sorting by name keeps the packing order
    // independent of the file system.
    const QFileInfoList list = QDir(dir).entryInfoList(QDir::Files | QDir::NoSymLinks | QDir::Hidden, QDir::Name);
    for (const QFileInfo& fi : list) {
        // The match is case-sensitive, so "busconf.xml" would be packed as an ordinary file and
        // the descriptor reported as missing. A folder with "A.xml", "BusConf.xml" and "C.pdf"
        // yields the order "A.xml", "C.pdf", "BusConf.xml".
        if (fi.fileName() == u"BusConf.xml")
            busConf = fi.absoluteFilePath();
        else
            files << fi.absoluteFilePath();
    }
    if (busConf.isEmpty())
        throw Error(QStringLiteral("文件夹“%1”中缺少 BusConf.xml").arg(dir));
    files << busConf;
    // The archive password from the switches applies unless --password is present; an empty value
    // given there is used as such.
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
    // The role is mandatory here, so the false passed to IsTenderRole below is never the result of
    // a missing option.
    if (a.Option(QStringLiteral("role")).isEmpty())
        throw UsageError{QStringLiteral("缺少 --role")};
    TSetInfoContent c;
    c.isTender = IsTenderRole(a, false);
    c.title = a.Option(QStringLiteral("title"));
    c.areaCode = a.Option(QStringLiteral("area-code"));
    c.other2 = a.Option(QStringLiteral("other2"));
    c.other3 = a.Option(QStringLiteral("other3"));
    c.startImage = a.Option(QStringLiteral("start-image"));
    // The output path is checked here, before MakeSetInfo is entered, so a missing -o ends the
    // command without a call to it. The archive is written with the settings password, not the one
    // that Pack and Unpack use.
    MakeSetInfo(RequireOutput(a), c, LoadSwitches().SettingsArchivePassword);
    return Ok;
}

} // namespace

// The names and synopses are string literals, so the plain pointers kept in each Command stay
// valid for the whole run.
void AddArchiveCommands(QList<Command>& commands) {
    commands.push_back({"unpack", "unpack 文件 -o 文件夹 [--password 密码]", Unpack});
    commands.push_back({"pack", "pack 文件夹 -o 文件 --kind rd|zbs|tbs [--role tender|bid] [--password 密码]", Pack});
    commands.push_back({"make-setinfo",
                        "make-setinfo --role tender|bid -o 文件 [--title 标题] [--area-code 地区编码] "
                        "[--other2 文本] [--other3 文本] [--start-image 图片]",
                        MakeSetInfoCommand});
}

} // namespace ruvo::cli
