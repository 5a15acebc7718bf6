/*
 * Runs a callable on a worker thread while a local event loop keeps the window painting, then
 * restores the window and passes on the callable's exception.
 */
#include "long_step.h"

#include "progress_window.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <exception>
#include <memory>

namespace ruvo {

void RunBesideWindow(QWidget* blocked, const QString& title, const std::function<void()>& step) {
    // Events run in the loop below, so the widget may be deleted meanwhile; the guard then turns
    // null.
    QPointer<QWidget> guard(blocked);
    const bool wasEnabled = blocked && blocked->isEnabled();
    // The grids read the rows of their tables when they paint, and the step changes those tables: the
    // blocked part neither paints nor takes input until the step is done.
    const bool wasUpdating = blocked && blocked->updatesEnabled();
    if (guard) {
        guard->setEnabled(false);
        guard->setUpdatesEnabled(false);
    }
    // A progress window that is already open belongs to an outer operation and is left to it.
    const bool ownProgress = ProgressWindow() == nullptr;
    if (ownProgress)
        ShowProgress(title, 100);
    std::exception_ptr failure;
    {
        QEventLoop loop;
        std::unique_ptr<QThread> worker(QThread::create([&] {
            try {
                step();
            } catch (...) {
                failure = std::current_exception();
            }
        }));
        // Queued, so a worker that finishes before exec() starts still ends the loop.
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        worker->wait();
    }
    if (ownProgress)
        HideProgress();
    if (guard && wasUpdating)
        guard->setUpdatesEnabled(true);
    if (guard && wasEnabled)
        guard->setEnabled(true);
    // Rethrown last, when the window is usable again.
    if (failure)
        std::rethrow_exception(failure);
}

void PostProgressTitle(const QString& title) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return;
    // Widgets belong to the application's thread, so the change is queued there.
    QMetaObject::invokeMethod(
        app,
        [title] {
            SetProgressTitle(title);
            StepProgress(5);
        },
        Qt::QueuedConnection);
}

} // namespace ruvo
