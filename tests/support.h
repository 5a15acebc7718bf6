#pragma once
// Helpers shared by the test executables.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <ostream>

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

// A real reader run as a process (qpdf, pdftotext, …): its exit code (−1 when it crashed) and its
// output and error text.
struct Tool {
    int exitCode = -1;
    QString out;
};
Tool RunTool(const QString& program, const QStringList& args);

// Page texts of a PDF read by pdftotext, which ends every page with a form feed.
QStringList PageTexts(const QString& pdf);

// Copies a folder with everything below it; false when something could not be copied.
bool CopyFolder(const QString& from, const QString& to);

// The program folder the build lays out beside the executables, without them: report templates,
// rule files and the settings files, copied into `home`.
void CopyShippedProgramFolder(const QString& home);

// ruvo-cli run on the program folder `home`, headless whatever the machine has.
struct CliRun {
    int code = -1; // −1 when it crashed
    QString out;
    QString err;
};
CliRun RunCli(const QString& home, QStringList args);

} // namespace ruvo::test
