// burn and disc-info: writing files onto a disc (or a "stdio:" pseudo-drive file) for batch use.

#include "burn_drives.h"
#include "cd_burner.h"
#include "cli.h"
#include "error.h"

#include <QFileInfo>

namespace ruvo::cli {
namespace {

QString RequireDrive(const Args& a) {
    const QString drive = a.Option(QStringLiteral("drive"));
    if (drive.isEmpty())
        throw UsageError{QStringLiteral("缺少 --drive（刻录机地址，如 /dev/sr0 或 stdio:/路径/光盘.iso）")};
    return drive;
}

int Burn(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("drive"), QStringLiteral("label")}, {QStringLiteral("finalize")});
    if (a.positional.isEmpty())
        throw UsageError{QStringLiteral("需要至少一个文件")};
    TBurnRequest request;
    request.drive = RequireDrive(a);
    // Absolute paths keep the request independent of the working directory.
    for (const QString& f : a.positional)
        request.files << QFileInfo(f).absoluteFilePath();
    // completeBaseName drops just the last suffix: a first file bid.v2.zbs gives the label bid.v2.
    // An explicit empty label is passed on as it is.
    request.label = a.options.contains(QStringLiteral("label")) ? a.Option(QStringLiteral("label"))
                                                                 : QFileInfo(a.positional.front()).completeBaseName();
    request.settings.finalizeDisc = a.Flag(QStringLiteral("finalize"));
    TBurnCallbacks cb;
    // Log lines from the burn go to stdout, ahead of the closing line printed below.
    cb.log = [](const QString& line) { Out(line + QLatin1Char('\n')); };
    const TBurnResult result = BurnDisc(request, cb);
    if (!result.Written())
        throw Error(result.message);
    Out(QStringLiteral("刻录完成.....\n"));
    return Ok;
}

int DiscInfo(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("drive")}, {});
    if (!a.positional.isEmpty())
        throw UsageError{QStringLiteral("disc-info 不接受文件参数")};
    const TDiscInfo info = InspectDisc(RequireDrive(a));
    // Only a drive that could not be opened is an error; for an opened one the caption is printed
    // whatever the state of the disc, and the exit code is Ok.
    if (!info.driveOpened)
        throw Error(DiscStateCaption(info));
    Out(QStringLiteral("%1\n").arg(DiscStateCaption(info)));
    return Ok;
}

int Drives(const QStringList& argv) {
    // Parsed for its checks alone; there is nothing to read from the result.
    ParseArgs(argv, {}, {});
    QString error;
    const QList<TBurnDriveInfo> drives = ScanBurnDrives(&error);
    // Failure is told by the text, not by an empty list: no drives and no error prints nothing and
    // succeeds.
    if (!error.isEmpty())
        throw Error(QStringLiteral("刻录机初始化失败！") + error);
    for (const TBurnDriveInfo& d : drives)
        Out(d.caption + QLatin1Char('\n'));
    return Ok;
}

} // namespace

void AddBurnCommands(QList<Command>& commands) {
    commands.push_back({"burn", "burn 文件... --drive 刻录机 [--label 光盘名称] [--finalize]", Burn});
    commands.push_back({"disc-info", "disc-info --drive 刻录机", DiscInfo});
    commands.push_back({"drives", "drives", Drives});
}

} // namespace ruvo::cli
