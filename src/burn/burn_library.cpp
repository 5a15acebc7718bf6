#include "burn_library.h"

#include "disc_libraries.h"

namespace ruvo {
namespace {

std::mutex& LibraryMutex() {
    static std::mutex m;
    return m;
}

} // namespace

std::unique_lock<std::mutex> LockBurnLibrary() { return std::unique_lock<std::mutex>(LibraryMutex()); }

bool StartBurnLibrary(QString* error) {
    // Started once and kept: libburn may be started again after burn_finish(), but a drive that another
    // thread still inspects would then be gone under it.
    static std::once_flag once;
    static bool started = false;
    static QString why;
    std::call_once(once, [] {
        if (iso_init() < 0) {
            why = QStringLiteral("libisofs 无法启动");
            return;
        }
        if (!burn::burn_initialize()) {
            why = QStringLiteral("libburn 无法启动");
            return;
        }
        // One queue for both libraries; nothing is printed on stderr, everything is queued from notes up.
        burn::burn_set_messenger(iso_get_messenger());
        char queue[] = "NOTE";
        char print[] = "NEVER";
        char id[] = "ruvo : ";
        burn::burn_msgs_set_severities(queue, print, id);
        // File names on the disc come as UTF-8 whatever the locale of the process.
        char charset[] = "UTF-8";
        iso_set_local_charset(charset, 0);
        // A read-only file given as a pseudo-drive is then seen as a finished disc instead of a blank one.
        burn::burn_allow_drive_role_4(1);
        started = true;
    });
    if (!started && error)
        *error = why;
    return started;
}

bool TBurnLibraryMessage::IsError() const {
    return severity == u"FAILURE" || severity == u"SORRY" || severity == u"FATAL" || severity == u"ABORT";
}

QList<TBurnLibraryMessage> TakeBurnMessages() {
    QList<TBurnLibraryMessage> messages;
    char minimum[] = "ALL";
    for (;;) {
        int code = 0;
        int osErrno = 0;
        char text[BURN_MSGS_MESSAGE_LEN] = {};
        char severity[80] = {};
        if (burn::burn_msgs_obtain(minimum, &code, text, &osErrno, severity) <= 0)
            break;
        TBurnLibraryMessage m;
        m.text = QString::fromLocal8Bit(text).trimmed();
        m.severity = QString::fromLatin1(severity);
        m.osErrno = osErrno;
        m.code = code;
        messages << m;
    }
    return messages;
}

} // namespace ruvo
