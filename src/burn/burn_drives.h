#pragma once
// The recorder drives of this machine as libburn finds them, and pseudo-drives: an address
// "stdio:/path/file.iso" stands for a drive whose disc is that file, so a disc can be made without a
// recorder (and the whole road is tested without one).

#include <QList>
#include <QString>

namespace ruvo {

struct TBurnDriveInfo {
    QString address; // "/dev/sr0", or "stdio:…" for a pseudo-drive
    QString caption; // address, vendor and product as the drive list shows them
};

// The optical drives libburn can write with; empty (with the reason in `error`) when the device
// layer cannot start. Scanning takes a few seconds on a machine with recorders.
QList<TBurnDriveInfo> ScanBurnDrives(QString* error = nullptr);

bool IsPseudoDrive(const QString& address);
// Why `address` cannot serve as a drive before it is even opened; empty when it may. A pseudo-drive
// must name a file (existing or not) in an existing folder, or a character device; never a block
// device or a folder, so that a mistyped address cannot overwrite a disk.
QString DriveAddressProblem(const QString& address);

} // namespace ruvo
