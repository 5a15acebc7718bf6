#pragma once
// Writing files onto a disc in one run: the drive, whether a disc is in it and can take a session,
// the file layout, the image and the write with its progress, and the eject. Runs on any thread; the
// callbacks are called on the thread that runs it. A disc is left open for later sessions unless
// told to finalize it; a pseudo-drive's file takes further sessions the way a rewritable disc does.

#include <QString>
#include <QStringList>
#include <functional>

namespace ruvo {

// What the disc in a drive can take: −1 undetermined, 0 empty, 1 incomplete (appendable),
// 2 complete (closed or full), 3 other.
enum class TDiscState { Undetermined = -1, Empty = 0, Incomplete = 1, Complete = 2, Other = 3 };

struct TBurnSettings {
    int writeSpeed = 0; // kB/s; 0 is the drive's fastest
    bool jolietFileSystem = true;
    bool underrunProtection = true;
    bool performOPC = true;
    bool finalizeDisc = false; // false leaves the disc open for later writing
    bool testWrite = false;
    bool ejectAfterWrite = true;
    int readyTimeoutMs = 5000; // how long "test unit ready" waits for a disc
};

struct TBurnRequest {
    QString drive;        // a libburn address or "stdio:/path"
    QString label;        // the volume label
    QString sourceFolder; // its files and folders go to the disc root …
    QStringList files;    // … and so do these files, each by its own name
    TBurnSettings settings;
};

enum class TBurnOutcome {
    Written,
    NoDrive,      // no drive named, or it cannot be opened
    NoDisc,       // nothing in the drive, or it never got ready
    CannotAppend, // a closed disc, or one whose state cannot be told
    NoSpace,      // the image does not fit
    NoFiles,      // the layout is empty
    FileProblem,  // a file vanished or cannot be read, or its name is taken on the disc
    WriteFailed,  // the write started and failed
    Cancelled,    // cancelled before the write started
};

enum class TBurnStage { LayoutReady, Writing };

struct TBurnCallbacks {
    std::function<void(const QString& line)> log;                   // log lines, in order
    std::function<void(qint64 position, qint64 maximum)> progress;  // sectors while writing
    std::function<void(TBurnStage stage)> stage;
    std::function<bool()> cancelled; // asked just before the write starts
};

struct TBurnResult {
    TBurnOutcome outcome = TBurnOutcome::NoDrive;
    QString message;   // for the user, in Chinese; empty when written
    qint64 sectors = 0; // the session's size in 2048-byte sectors
    int startBlock = 0; // where the session begins on the disc

    bool Written() const { return outcome == TBurnOutcome::Written; }
};

// The log line of a message that the burner passes on from the drive or from itself.
QString BurnDebugLine(const QString& text);

// The whole run. Nothing but the disc (or pseudo-drive file) is written.
TBurnResult BurnDisc(const TBurnRequest& request, const TBurnCallbacks& callbacks = {});

struct TDiscInfo {
    bool driveOpened = false;
    bool ready = false; // a disc is in the drive
    TDiscState state = TDiscState::Undetermined;
    QString medium;        // the medium's kind as the drive names it
    qint64 freeBytes = -1; // room left, when known
    QString message;       // why the drive could not be inspected
};

// The state of the disc in a drive, for display.
TDiscInfo InspectDisc(const QString& address, int readyTimeoutMs = 5000);

// Opens the drive's tray (nothing for a pseudo-drive); false with the reason when the drive cannot be
// opened.
bool EjectDisc(const QString& address, QString* error = nullptr);

// The state's caption for the window and the command line.
QString DiscStateCaption(const TDiscInfo& info);

} // namespace ruvo
