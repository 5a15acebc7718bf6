/*
 * Runs a compress job on a worker thread behind a modal progress window. Showing the window starts
 * the job once; the job's queued signals then move the bar and close the window with accept or
 * reject. While the job runs, the window refuses to be dismissed, and its destructor waits for the
 * thread.
 */
#include "packing_window.h"

#include "compress_job.h"

#include <QProgressBar>
#include <algorithm>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

namespace ruvo {

TFrmFile::TFrmFile(QStringList files, QString target, QString password, QWidget* parent)
    : QDialog(parent), files_(std::move(files)), target_(std::move(target)), password_(std::move(password)) {
    setObjectName(QStringLiteral("FrmFile"));
    setWindowTitle(QStringLiteral("生成投标文件"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("ProgressBar1"));
    bar->setRange(0, 100);
    bar->setValue(0);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(bar);
    resize(380, 70);
}

TFrmFile::~TFrmFile() {
    // The worker must not outlive the window that listens to it.
    if (thread_)
        thread_->wait();
}

void TFrmFile::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // A window can be shown more than once, but the job must start only the first time.
    if (!started_) {
        started_ = true;
        // Started from the event loop, so that the window is painted before the worker reports.
        QTimer::singleShot(0, this, &TFrmFile::Start);
    }
}

void TFrmFile::reject() {
    // Escape or closing must not leave the worker writing behind the window's back.
    if (!running_)
        QDialog::reject();
}

void TFrmFile::Start() {
    TCompressData data;
    data.Files = files_;
    data.ArchiveName = target_;
    data.Password = password_;
    auto job = std::make_unique<TCompressJob>(std::move(data), kCompressMode);
    // The signals are connected while job still owns the object, since it is moved away below.
    // Queued delivery runs the handlers in the window's thread, where widgets may be touched.
    connect(job.get(), &TCompressJob::progress, this,
            [this](int, int percent) { bar->setValue(std::clamp(percent, 0, 100)); }, Qt::QueuedConnection);
    connect(job.get(), &TCompressJob::finished, this,
            [this](int mode) {
                running_ = false;
                if (mode == kCompressMode) {
                    bar->setValue(100);
                    accept();
                }
            },
            Qt::QueuedConnection);
    connect(job.get(), &TCompressJob::failed, this,
            [this](int, const QString& message) {
                running_ = false;
                failure_ = message;
                // The base version is called directly; the text is stored first, so it is there
                // when exec() returns.
                QDialog::reject();
            },
            Qt::QueuedConnection);
    // Set before the thread starts, so reject() already refuses when the first work is done.
    running_ = true;
    thread_ = StartCompressThread(std::move(job));
}

bool PackFiles(const QStringList& files, const QString& target, const QString& password, QWidget* parent,
               QString* failure) {
    TFrmFile window(files, target, password, parent);
    const bool ok = window.exec() == QDialog::Accepted;
    // Written on success too, so text left in the caller's string from an earlier run is replaced.
    if (failure)
        *failure = window.FailureText();
    return ok;
}

} // namespace ruvo
