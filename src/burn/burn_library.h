#pragma once
// The disc libraries (libburn for the drives, libisofs for the image) as the burning code uses them:
// started once per process, one user at a time, their messages collected instead of printed.

#include <QString>
#include <QStringList>
#include <mutex>

namespace ruvo {

// Held while a drive is scanned, grabbed or written: libburn keeps one drive list per process.
std::unique_lock<std::mutex> LockBurnLibrary();

// Starts both libraries once; false (with the reason) when the device layer cannot start.
bool StartBurnLibrary(QString* error = nullptr);

// A pending message of either library.
struct TBurnLibraryMessage {
    QString text;
    QString severity; // "FAILURE", "SORRY", "WARNING", "NOTE" …
    int osErrno = 0;
    int code = 0; // libburn's or libisofs's error code

    bool IsError() const;
};

// Takes every queued message (oldest first).
QList<TBurnLibraryMessage> TakeBurnMessages();

} // namespace ruvo
