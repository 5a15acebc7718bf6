/*
 * Wraps event delivery so that an exception from a handler is logged if it is a std::exception,
 * then reported to the user, and the event counts as unhandled.
 */
#include "application.h"

#include "log.h"
#include "message_boxes.h"

#include <exception>

namespace ruvo {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // A failing log must not keep the message from being shown.
        try {
            WriteLog(QString::fromUtf8(e.what()));
        } catch (...) {
        }
        ShowUnhandled();
    } catch (...) {
        ShowUnhandled();
    }
    return false;
}

void TApplication::ShowUnhandled() {
    // Override cursors stack, so one restore could leave a wait cursor.
    while (overrideCursor())
        restoreOverrideCursor();
    const QString text = QString::fromUtf16(kUnhandledErrorText);
    if (ui_) {
        ui_->ShowInfo(text, QStringLiteral("提示"));
        return;
    }
    TWindowInteraction(activeWindow()).ShowInfo(text, QStringLiteral("提示"));
}

} // namespace ruvo
