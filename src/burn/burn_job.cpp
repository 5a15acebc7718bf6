/*
 * Runs one burn or disc inspection at a time on a worker thread and hands the outcome to the
 * thread that owns the job. Both kinds of run go through Launch, which refuses while a worker is
 * running and resets the flags. The worker itself touches only the atomic flags and emits signals;
 * the result is stored by a closure queued to the owner's thread, which therefore needs a running
 * event loop.
 */
#include "burn_job.h"

#include <QMetaObject>

namespace ruvo {

TBurnJob::TBurnJob(QObject* parent) : QObject(parent) {
    qRegisterMetaType<ruvo::TBurnResult>();
    qRegisterMetaType<ruvo::TDiscInfo>();
}

TBurnJob::~TBurnJob() {
    cancel_ = true;
    // Can block until a started write has ended. Closures still queued for this object are dropped
    // with it.
    if (thread_)
        thread_->wait();
}

bool TBurnJob::Running() const { return thread_ && thread_->isRunning(); }

bool TBurnJob::Launch(std::function<void()> work) {
    if (Running())
        return false;
    if (thread_)
        thread_->wait();
    cancel_ = false;
    writing_ = false;
    thread_.reset(QThread::create(std::move(work)));
    thread_->start();
    return true;
}

bool TBurnJob::StartBurn(const TBurnRequest& request) {
    return Launch([this, request] {
        TBurnCallbacks cb;
        // Signals of this object emitted on the worker reach the owner's thread queued.
        cb.log = [this](const QString& line) { Q_EMIT Log(line); };
        cb.progress = [this](qint64 position, qint64 maximum) { Q_EMIT Progress(position, maximum); };
        cb.stage = [this](TBurnStage stage) {
            if (stage == TBurnStage::Writing) {
                writing_ = true;
                Q_EMIT WriteStarted();
            }
        };
        cb.cancelled = [this] { return cancel_.load(); };
        const TBurnResult result = BurnDisc(request, cb);
        QMetaObject::invokeMethod(
            this,
            [this, result] {
                result_ = result;
                writing_ = false;
                // The closure may run while the worker is still returning; after the wait
                // Running() is false, so a handler of Finished can start the next run at once.
                if (thread_)
                    thread_->wait();
                Q_EMIT Finished(result);
            },
            Qt::QueuedConnection);
    });
}

bool TBurnJob::StartInspect(const QString& address, int readyTimeoutMs) {
    return Launch([this, address, readyTimeoutMs] {
        const TDiscInfo info = InspectDisc(address, readyTimeoutMs);
        QMetaObject::invokeMethod(
            this,
            [this, info] {
                if (thread_)
                    thread_->wait();
                Q_EMIT Inspected(info);
            },
            Qt::QueuedConnection);
    });
}

bool TBurnJob::Cancel() {
    if (!Running() || writing_)
        return false;
    cancel_ = true;
    return true;
}

} // namespace ruvo
