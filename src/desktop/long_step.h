#pragma once
// A long step of an operation on a worker thread while the window goes on painting: the shared progress
// window moves, `blocked` takes no input meanwhile. The step must not touch any widget.

#include <QString>
#include <functional>

class QWidget;

namespace ruvo {

// Runs `step` to its end; an error it throws is thrown here, on the window's thread.
void RunBesideWindow(QWidget* blocked, const QString& title, const std::function<void()>& step);
// The progress window's title from any thread; it changes once the window's thread gets to it.
void PostProgressTitle(const QString& title);

} // namespace ruvo
