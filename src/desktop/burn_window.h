#pragma once
// The CD burning window: the check gate, the drive list, the file to burn (only one the program
// generated), the disc's state and label, the write with its progress, the eject and a log of every step.
// The write runs on a worker; the window stays responsive and can stop the run until the write starts.

#include "burn_job.h"

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ruvo {

class IShellDialogs;
class IUserInteraction;
class TProjectSession;

class TfrmCD : public QDialog {
    Q_OBJECT
public:
    // `generatedFiles`: the tender or bid files generated in this run of the program.
    TfrmCD(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, QStringList generatedFiles,
           QWidget* parent = nullptr);
    ~TfrmCD() override;

    // The drive list, then the gate; runs once when the window first shows.
    void Prepare();
    // The address of the drive chosen or typed ("stdio:/…" for a pseudo-drive); empty when none.
    QString DriveAddress() const;
    void SetDriveAddress(const QString& address);
    void Log(const QString& line);
    bool GatePassed() const { return gatePassed_; }
    bool GateDone() const { return gateDone_; }
    TBurnJob& Job() { return job_; }

    // Named for the window tests.
    QComboBox* cbb = nullptr;
    QPlainTextEdit* mmoDetali = nullptr;
    QProgressBar* pb = nullptr;
    QLabel* discState = nullptr;
    QLabel* volumeLabel = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnKL = nullptr;
    QPushButton* btnCan = nullptr;
    QPushButton* btnStop = nullptr;
    QPushButton* btnEject = nullptr;

public Q_SLOTS:
    void AddFile();
    void Burn();
    void Eject();

protected:
    void showEvent(QShowEvent* event) override;
    void reject() override;

private:
    void OnFinished(const TBurnResult& result);
    void InspectDrive();
    void SetRunning(bool running);

    TProjectSession& session_;
    IUserInteraction& ui_;
    IShellDialogs& dialogs_;
    QStringList generatedFiles_;
    TBurnJob job_;
    TBurnJob inspector_;
    bool prepared_ = false;
    bool gatePassed_ = false;
    bool gateDone_ = false;
    bool done_ = false;   // a finished write: "完成！" closes with OK
    bool failed_ = false; // a write error: "关闭" closes with Cancel
};

// Opens the window modally over `parent`; true when it closed with OK after a finished write.
bool ShowBurnWindow(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs,
                    const QStringList& generatedFiles, QWidget* parent);

} // namespace ruvo
