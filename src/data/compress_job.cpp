/*
 * Runs one packing or unpacking job, either directly with callbacks or on a worker thread with
 * signals. StartCompressThread moves a TCompressJob to a new thread, whose start triggers Run; Run
 * works on a copy of the data and ends with exactly one of finished or failed, and either of them
 * stops the thread and leads to the deletion of both objects.
 */
#include "compress_job.h"

#include <QThread>

namespace ruvo {

bool TCompressData::Compress() {
    LastError.clear();
    if (!PackFiles(Files, ArchiveName, Password, &LastError, OnFilePercentDone)) {
        if (OnFailure)
            OnFailure(LastError);
        return false;
    }
    if (OnZipComplete)
        OnZipComplete();
    return true;
}

bool TCompressData::Decompress() {
    LastError.clear();
    if (!UnpackArchive(ArchiveName, DestFolder, Password, &LastError, OnFilePercentDone)) {
        if (OnFailure)
            OnFailure(LastError);
        return false;
    }
    if (OnUnzipComplete)
        OnUnzipComplete();
    return true;
}

QString CompressFailureText(int mode, const QString& message) {
    return QStringLiteral("%1失败！失败原因：%2 ")
        .arg(mode == kCompressMode ? QStringLiteral("压缩") : QStringLiteral("解压"), message);
}

TCompressJob::TCompressJob(TCompressData data, int mode, QObject* parent)
    : QObject(parent), data_(std::move(data)), mode_(mode) {}

void TCompressJob::Run() {
    TCompressData job = data_;
    // Emitted on the thread that executes Run, so a receiver living elsewhere gets it queued.
    job.OnFilePercentDone = [this](int percent) { Q_EMIT progress(mode_, percent); };
    // The caller's outcome callbacks are cleared in the copy, since they would run on the worker
    // thread; the signals below replace them.
    job.OnFailure = {};
    job.OnZipComplete = {};
    job.OnUnzipComplete = {};
    const bool ok = mode_ == kCompressMode ? job.Compress() : job.Decompress();
    // Stored before the outcome signal, so that Data().LastError is already set when a slot runs.
    data_.LastError = job.LastError;
    if (ok)
        Q_EMIT finished(mode_);
    else
        Q_EMIT failed(mode_, CompressFailureText(mode_, job.LastError));
}

QThread* StartCompressThread(std::unique_ptr<TCompressJob> job) {
    auto* thread = new QThread; // deletes itself below
    TCompressJob* j = job.release();
    // Qt refuses to move an object that has a parent to another thread.
    j->setParent(nullptr);
    j->moveToThread(thread);
    QObject::connect(thread, &QThread::started, j, &TCompressJob::Run);
    // quit() is thread-safe: the worker ends its loop without waiting for the window's thread.
    QObject::connect(j, &TCompressJob::finished, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(j, &TCompressJob::failed, thread, &QThread::quit, Qt::DirectConnection);
    QObject::connect(thread, &QThread::finished, j, &QObject::deleteLater);
    // The returned pointer dangles once this deletion has happened, so it must not be kept beyond
    // the finished signal.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace ruvo
