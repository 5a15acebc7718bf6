/*
 * Runs the burning of a staged folder from one dialog. The first show queues Prepare, which lists
 * the drives, starts a look at the disc and runs the gate that unlocks the burn button. Burn hands
 * a request to job_, whose signals drive the log, the bar and the stop button until OnFinished
 * restores the controls and turns the outcome into messages. A second job object, inspector_,
 * reads the disc state, and InspectDrive starts it only while neither job is running.
 */
#include "burn_window.h"

#include "burn_drives.h"
#include "burn_library.h"
#include "folders.h"
#include "project_burn.h"
#include "shell_dialogs.h"
#include "user_interaction.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

TfrmCD::TfrmCD(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs, QStringList generatedFiles,
               QWidget* parent)
    : QDialog(parent), session_(session), ui_(ui), dialogs_(dialogs), generatedFiles_(std::move(generatedFiles)) {
    setObjectName(QStringLiteral("frmCD"));
    setWindowTitle(QStringLiteral("刻录"));
    resize(620, 440);

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("刻录机选择："), this));
    cbb = new QComboBox(this);
    cbb->setObjectName(QStringLiteral("cbb"));
    // Editable, so that a pseudo-drive ("stdio:/path/disc.iso") can be typed in.
    cbb->setEditable(true);
    // A typed address is used as text alone and adds no row, so the rows stay those of the last
    // drive scan.
    cbb->setInsertPolicy(QComboBox::NoInsert);
    cbb->setMinimumWidth(300);
    top->addWidget(cbb, 1);
    btnEject = new QPushButton(QStringLiteral("弹出光盘"), this);
    btnEject->setObjectName(QStringLiteral("btnEject"));
    top->addWidget(btnEject);

    auto* info = new QHBoxLayout;
    discState = new QLabel(this);
    discState->setObjectName(QStringLiteral("discState"));
    volumeLabel = new QLabel(this);
    volumeLabel->setObjectName(QStringLiteral("volumeLabel"));
    info->addWidget(discState, 1);
    info->addWidget(volumeLabel, 1);

    mmoDetali = new QPlainTextEdit(this);
    mmoDetali->setObjectName(QStringLiteral("mmoDetali"));
    mmoDetali->setReadOnly(true);
    mmoDetali->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    pb = new QProgressBar(this);
    pb->setObjectName(QStringLiteral("pb"));
    pb->setRange(0, 100);
    pb->setValue(0);

    auto* bottom = new QHBoxLayout;
    btnAdd = new QPushButton(QStringLiteral("添加文件"), this);
    btnAdd->setObjectName(QStringLiteral("btnAdd"));
    btnKL = new QPushButton(QStringLiteral("刻录"), this);
    btnKL->setObjectName(QStringLiteral("btnKL"));
    btnKL->setEnabled(false); // until the gate has passed
    btnStop = new QPushButton(QStringLiteral("取消刻录"), this);
    btnStop->setObjectName(QStringLiteral("btnStop"));
    btnStop->setEnabled(false);
    btnCan = new QPushButton(QStringLiteral("退出"), this);
    btnCan->setObjectName(QStringLiteral("btnCan"));
    bottom->addStretch(1);
    for (QPushButton* b : {btnAdd, btnKL, btnStop, btnCan}) {
        // Push buttons in a dialog are auto-default, so Enter pressed in the editable drive box
        // would otherwise click one of them.
        b->setAutoDefault(false);
        bottom->addWidget(b);
    }
    btnEject->setAutoDefault(false);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(info);
    layout->addWidget(mmoDetali, 1);
    layout->addWidget(pb);
    layout->addLayout(bottom);

    connect(btnAdd, &QPushButton::clicked, this, &TfrmCD::AddFile);
    connect(btnKL, &QPushButton::clicked, this, &TfrmCD::Burn);
    connect(btnEject, &QPushButton::clicked, this, &TfrmCD::Eject);
    connect(btnStop, &QPushButton::clicked, this, [this] {
        if (job_.Cancel())
            Log(QStringLiteral("正在取消刻录....."));
    });
    connect(btnCan, &QPushButton::clicked, this, [this] {
        // done_ is set by a Written outcome alone, which is how ShowBurnWindow tells a finished
        // disc from a plain exit.
        if (done_)
            accept();
        else
            reject();
    });
    connect(cbb, &QComboBox::currentIndexChanged, this, [this] { InspectDrive(); });
    // Picking a row reports through the index signal above; a typed address may leave the index as
    // it was, so the end of editing is watched too.
    connect(cbb->lineEdit(), &QLineEdit::editingFinished, this, [this] { InspectDrive(); });

    connect(&job_, &TBurnJob::Log, this, &TfrmCD::Log);
    connect(&job_, &TBurnJob::Progress, this, [this](qint64 position, qint64 maximum) {
        // A range of 0 to 0 would turn the bar into a busy indicator, hence the floor of 1. With
        // position 5 and maximum 0 the range becomes 0 to 1 and the value 0.
        pb->setMaximum(static_cast<int>(std::max<qint64>(maximum, 1)));
        pb->setValue(static_cast<int>(std::min(position, maximum)));
    });
    connect(&job_, &TBurnJob::WriteStarted, this, [this] { btnStop->setEnabled(false); });
    connect(&job_, &TBurnJob::Finished, this, &TfrmCD::OnFinished);
    connect(&inspector_, &TBurnJob::Inspected, this, [this](const TDiscInfo& disc) {
        discState->setText(QStringLiteral("光盘状态：") + DiscStateCaption(disc));
        if (DriveAddress() != inspector_.property("address").toString())
            InspectDrive(); // the choice changed while the drive was being looked at
    });
}

// Burn sets a busy cursor that OnFinished takes back. A window destroyed in between would leave it
// on the whole program.
TfrmCD::~TfrmCD() {
    if (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

QString TfrmCD::DriveAddress() const {
    // The current index can still point at the row picked last while other text has been typed, so
    // the row counts only when its caption equals the text. With row 0 picked and
    // "stdio:/tmp/a.iso" typed over it, the typed text is returned.
    const int i = cbb->currentIndex();
    const QString text = cbb->currentText().trimmed();
    if (i >= 0 && cbb->itemText(i) == text)
        return cbb->itemData(i).toString();
    return text;
}

void TfrmCD::SetDriveAddress(const QString& address) {
    const int i = cbb->findData(address);
    if (i >= 0)
        cbb->setCurrentIndex(i);
    else
        cbb->setEditText(address);
    // Setting edit text or the row that is already current emits no index signal, so the look is
    // asked for here; if the signal has already started one, InspectDrive returns at once.
    InspectDrive();
}

void TfrmCD::Log(const QString& line) { mmoDetali->appendPlainText(line); }

void TfrmCD::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!prepared_) {
        prepared_ = true;
        // Queued so that showing the window is finished before the drive scan and the gate take
        // over the thread.
        QTimer::singleShot(0, this, &TfrmCD::Prepare);
    }
}

void TfrmCD::Prepare() {
    // Set here as well, so that a direct call before the first show keeps showEvent from queueing
    // a second run.
    prepared_ = true;
    QString error;
    const QList<TBurnDriveInfo> drives = ScanBurnDrives(&error);
    {
        // Adding the first row changes the current index and would start an inspection in the
        // middle of the filling; one call follows when the list is complete.
        const QSignalBlocker block(cbb);
        cbb->clear();
        for (const TBurnDriveInfo& d : drives)
            cbb->addItem(d.caption, d.address);
        if (!drives.isEmpty())
            cbb->setCurrentIndex(0); // the write goes to the drive shown
    }
    InspectDrive();
    volumeLabel->setText(QStringLiteral("光盘名称：") + BurnVolumeLabel(session_));

    gatePassed_ = CheckBeforeBurn(
        session_, [this](const QString& line) { Log(line); },
        [this](int index, int count, const QString&) {
            pb->setMaximum(std::max(count, 1));
            pb->setValue(std::min(index, pb->maximum()));
            // Lets the log and the bar repaint during the gate. Clicks and keys are held back, so
            // no button can act before the gate has its result.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    btnKL->setEnabled(gatePassed_);
    pb->setValue(pb->maximum());
    gateDone_ = true;
}

void TfrmCD::InspectDrive() {
    const QString address = DriveAddress();
    if (address.isEmpty()) {
        discState->setText(QStringLiteral("光盘状态：未选择刻录机"));
        return;
    }
    if (inspector_.Running() || job_.Running())
        return; // looked at again when the current run ends
    inspector_.setProperty("address", address);
    discState->setText(QStringLiteral("光盘状态：正在读取....."));
    inspector_.StartInspect(address, 5000);
}

void TfrmCD::AddFile() {
    const QString chosen = dialogs_.OpenFile(QStringLiteral("选择刻录文件"), BurnFileFolder(session_),
                                             QStringLiteral("标书文件|*.zbs;*.tbs|所有文件|*.*"));
    if (chosen.isEmpty())
        return;
    Log(AddBurnFile(session_, chosen, generatedFiles_).log);
}

void TfrmCD::SetRunning(bool running) {
    btnAdd->setEnabled(!running);
    btnCan->setEnabled(!running);
    btnEject->setEnabled(!running);
    cbb->setEnabled(!running);
    // The gate's result outlives each run: after a failed gate the burn button stays off, whatever
    // else is switched on again.
    btnKL->setEnabled(!running && gatePassed_);
    btnStop->setEnabled(running);
}

void TfrmCD::Burn() {
    if (job_.Running())
        return;
    const QString address = DriveAddress();
    if (address.isEmpty()) {
        Log(BurnDebugLine(QStringLiteral(">>> 请选择刻录机！")));
        ui_.ShowWarning(QStringLiteral("请选择刻录机！"), QStringLiteral("提示"));
        return;
    }
    TBurnRequest request;
    request.drive = address;
    request.label = BurnVolumeLabel(session_);
    request.sourceFolder = BurnStagingFolder(session_);
    pb->setRange(0, 100);
    pb->setValue(0);
    // Forgets the result of an earlier attempt, so that a disc written before cannot make the
    // window close with OK after a new attempt fails.
    done_ = failed_ = false;
    btnCan->setText(QStringLiteral("退出"));
    QApplication::setOverrideCursor(Qt::BusyCursor);
    SetRunning(true);
    job_.StartBurn(request);
}

void TfrmCD::OnFinished(const TBurnResult& result) {
    QApplication::restoreOverrideCursor();
    SetRunning(false);
    switch (result.outcome) {
    case TBurnOutcome::Written:
        pb->setValue(pb->maximum());
        btnCan->setText(QStringLiteral("完成！"));
        done_ = true;
        // The staged files go only after a finished write; after the other outcomes they stay and
        // the burn can be repeated.
        ClearFolder(BurnStagingFolder(session_));
        Log(QStringLiteral("刻录完成....."));
        break;
    case TBurnOutcome::NoDrive:
        if (result.message != u"请选择刻录机！")
            Log(BurnDebugLine(result.message));
        ui_.ShowWarning(result.message, QStringLiteral("提示"));
        break;
    case TBurnOutcome::NoDisc:
        ui_.ShowWarning(result.message, QStringLiteral("提示"));
        break;
    case TBurnOutcome::CannotAppend:
        Log(result.message);
        ui_.ShowInfo(result.message, QStringLiteral("警告"));
        break;
    case TBurnOutcome::NoFiles:
        break; // "未发现刻录文件" is in the log
    case TBurnOutcome::WriteFailed:
        Log(result.message);
        failed_ = true;
        btnCan->setText(QStringLiteral("关闭"));
        ui_.ShowWarning(QStringLiteral("无法写入文件！"), QStringLiteral("提示"));
        break;
    case TBurnOutcome::NoSpace:
    case TBurnOutcome::FileProblem:
    case TBurnOutcome::Cancelled:
        Log(result.message);
        ui_.ShowInfo(result.message, QStringLiteral("提示"));
        break;
    }
    // The write may have changed the disc, and requests for a look were turned away while the job
    // ran.
    InspectDrive();
}

void TfrmCD::Eject() {
    const QString address = DriveAddress();
    if (address.isEmpty() || job_.Running())
        return;
    QString error;
    if (!EjectDisc(address, &error)) {
        Log(BurnDebugLine(error));
        ui_.ShowWarning(error, QStringLiteral("提示"));
    }
}

void TfrmCD::reject() {
    // The window stays while a burn runs: its worker writes the disc.
    if (job_.Running())
        return;
    QDialog::reject();
}

bool ShowBurnWindow(TProjectSession& session, IUserInteraction& ui, IShellDialogs& dialogs,
                    const QStringList& generatedFiles, QWidget* parent) {
    // Nothing touches the drives yet: Prepare waits for the first show inside exec, so the library
    // is started before the scan. When it fails to start, the user is told and the window opens
    // all the same.
    TfrmCD window(session, ui, dialogs, generatedFiles, parent);
    QString why;
    if (!StartBurnLibrary(&why))
        ui.ShowInfo(QStringLiteral("刻录机初始化失败！"), QStringLiteral("提示"));
    return window.exec() == QDialog::Accepted;
}

} // namespace ruvo
