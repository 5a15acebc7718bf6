#pragma once
// Helpers shared by the test executables.

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

class QProcess;

// Qt strings in the messages of failed expectations: their text, not their bytes.
void PrintTo(const QString& s, std::ostream* os);

namespace ruvo::test {

// A scratch folder removed when the test ends.
class ScratchDir {
public:
    ScratchDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
};

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// Path of a fixture under tests/data.
QString DataFile(const QString& name);

// How a process is run by the runners below. Every member has its default, so that a designated
// initializer names only what differs: {.workDir = src, .timeoutMs = 60000}.
struct RunOptions {
    QString workDir{};                        // empty: the test's own working folder
    QList<QPair<QString, QString>> env{};     // set on top of the test's environment
    QStringList unsetEnv{};                   // removed from it
    QString outFile{};                        // standard output written to this file instead of `out`
    int timeoutMs = 0; // 0: the runner's own (2 minutes, 5 for ruvo-cli); a process still running then
                       // is killed and the test fails
};

// What a process did: its exit code (−1 when it crashed, could not start or did not end in time) and
// the raw bytes of its standard output and error. Standard input is empty.
struct ProcessRun {
    bool finished = false;
    int code = -1;
    QByteArray out;
    QByteArray err;
    QString text() const { return QString::fromUtf8(out + err); } // both, output first
};
ProcessRun RunProcess(const QString& program, const QStringList& args, const RunOptions& options = {});

// A process started in the background, for a test that runs another one beside it; killed when it
// goes out of scope.
class BackgroundProcess {
public:
    BackgroundProcess(const QString& program, const QStringList& args, const RunOptions& options = {});
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;
    bool started() const { return started_; }
    bool running() const;
    qint64 pid() const;

private:
    std::unique_ptr<QProcess> process_;
    bool started_ = false;
};

// A real reader run as a process (qpdf, pdftotext, …): its exit code (−1 when it crashed) and its
// output and error text.
struct Tool {
    int exitCode = -1;
    QString out;
};
Tool RunTool(const QString& program, const QStringList& args, const RunOptions& options = {});

// Page texts of a PDF read by pdftotext, which ends every page with a form feed.
QStringList PageTexts(const QString& pdf);

// Every cell of the first sheet of a workbook as openpyxl reads it: {"sheets": names, "rows": rows of
// [type name, value]}.
QJsonObject ReadWorkbookBack(const QString& path);

// Copies a folder with everything below it; false when something could not be copied.
bool CopyFolder(const QString& from, const QString& to);

// The program folder the build lays out beside the executables, without them: report templates,
// rule files and the settings files, copied into `home`.
void CopyShippedProgramFolder(const QString& home);

// ruvo-cli run on the program folder `home` (an empty `home`: without --home, on the program folder
// beside it), headless whatever the machine has.
struct CliRun {
    int code = -1; // −1 when it crashed
    QString out;
    QString err;
};
CliRun RunCli(const QString& home, QStringList args, RunOptions options = {});
// The same with the raw bytes of its output (JSON, files written to standard output).
ProcessRun RunCliRaw(const QString& home, QStringList args, RunOptions options = {});

// --- Faults injected into a run ----------------------------------------------------------------

// A moment of a run, seen in a folder: a file (or folder) whose name matches `pattern` (wildcards)
// appears there (created or renamed into it) or vanishes from it (deleted or renamed away). With
// `recursive`, folders that appear below the watched one are watched too, as soon as they are seen.
struct FileMoment {
    enum Event { Appears, Vanishes };
    QString folder;
    QString pattern;
    Event event = Appears;
    bool recursive = false;
    int skip = 0; // matches to let pass before the one that counts
};

// What a run killed at a moment did: whether the moment came (and the process was killed with
// SIGKILL there) and what the process wrote until then. A run whose moment never comes ends normally.
struct KilledRun {
    bool killed = false;
    ProcessRun run;
};
KilledRun RunAndKillAt(const QString& program, const QStringList& args, const FileMoment& moment,
                       const RunOptions& options = {});
// The same for ruvo-cli on the program folder `home`.
KilledRun RunCliAndKillAt(const QString& home, QStringList args, const FileMoment& moment, RunOptions options = {});

// A small tmpfs mounted on a folder for the life of the object, to run out of disk space on purpose.
// Mounting needs root (or a user namespace the test itself does not make): when it is not possible,
// mounted() is false and the reason is in why().
class TinyDisk {
public:
    TinyDisk(const QString& folder, qint64 bytes);
    ~TinyDisk();
    TinyDisk(const TinyDisk&) = delete;
    TinyDisk& operator=(const TinyDisk&) = delete;
    bool mounted() const { return mounted_; }
    const QString& why() const { return why_; }
    const QString& path() const { return folder_; }
    qint64 freeBytes() const;
    // Fills the disk with a file until only `leave` bytes are free.
    void FillLeaving(qint64 leave);

private:
    QString folder_;
    bool mounted_ = false;
    QString why_;
};

// Files and folders of a folder, hidden ones included, and everything below them, as relative paths.
QStringList TreeOf(const QString& folder);

} // namespace ruvo::test
