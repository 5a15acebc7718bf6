/*
 * Lists the optical drives libburn finds and judges a drive address from its text and from what
 * stat reports, without opening the drive. A scan starts the library, then holds the process-wide
 * lock until it has copied addresses and names out and let the drives go. The address check needs
 * neither library nor lock, so it can run before a drive is grabbed.
 */
#include "burn_drives.h"

#include "burn_library.h"
#include "disc_libraries.h"

#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <thread>

namespace ruvo {

QList<TBurnDriveInfo> ScanBurnDrives(QString* error) {
    QList<TBurnDriveInfo> drives;
    if (!StartBurnLibrary(error))
        return drives;
    auto lock = LockBurnLibrary();
    burn::burn_drive_info* infos = nullptr;
    unsigned int count = 0;
    // The scan must be repeated until it answers.
    while (!burn::burn_drive_scan(&infos, &count))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (unsigned int i = 0; i < count; ++i) {
        char adr[BURN_DRIVE_ADR_LEN] = {};
        if (burn::burn_drive_get_adr(&infos[i], adr) <= 0)
            continue;
        TBurnDriveInfo d;
        d.address = QString::fromLocal8Bit(adr);
        const QString vendor = QString::fromLatin1(infos[i].vendor).trimmed();
        const QString product = QString::fromLatin1(infos[i].product).trimmed();
        // An empty vendor would leave two spaces in a row; simplified() closes the gap.
        d.caption = QStringLiteral("%1 %2 %3").arg(d.address, vendor, product).simplified();
        drives << d;
    }
    // Scanned drives are held exclusively until forgotten; the write grabs its drive again.
    for (unsigned int i = 0; i < count; ++i)
        burn::burn_drive_info_forget(&infos[i], 0);
    if (infos)
        burn::burn_drive_info_free(infos);
    // Discards what the scan queued while the lock is still held, since the queue is shared by the
    // whole process.
    TakeBurnMessages();
    return drives;
}

bool IsPseudoDrive(const QString& address) { return address.startsWith(QStringLiteral("stdio:")); }

QString DriveAddressProblem(const QString& address) {
    if (address.trimmed().isEmpty())
        return QStringLiteral("请选择刻录机！");
    if (!IsPseudoDrive(address))
        return {};
    const QString path = address.mid(6);
    if (path.isEmpty() || !path.startsWith(QLatin1Char('/')))
        return QStringLiteral("刻录机“%1”不是有效的地址：stdio: 之后须是文件的完整路径").arg(address);
    struct stat st {};
    // A file that does not exist yet passes if its folder does, as "stdio:/tmp/new.iso" needs only
    // /tmp. stat follows symbolic links, so a link to a block device is refused like the device.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (!QFileInfo(QFileInfo(path).absolutePath()).isDir())
            return QStringLiteral("刻录机“%1”所在的文件夹不存在").arg(address);
        return {};
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("刻录机“%1”是文件夹，不能作为光盘").arg(address);
    if (S_ISBLK(st.st_mode))
        return QStringLiteral("刻录机“%1”是磁盘设备，不能作为光盘").arg(address);
    return {};
}

} // namespace ruvo
