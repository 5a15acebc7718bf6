/*
 * Wraps the delivery of events so that an exception leaving a handler ends in a log line and a
 * message, not in the end of the program. The translation loader stands apart from that and makes
 * Qt's stock texts Chinese.
 */
#include "application.h"

#include "log.h"
#include "message_boxes.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <exception>
#include <memory>

namespace ruvo {

TApplication::TApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        // Writing the log can throw too, and that second exception would leave notify, so it is
        // dropped and the message still appears.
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

bool TApplication::InstallChineseTranslations(const QString& programFolder) {
    // The users are Chinese whatever the desktop's locale says.
    const QStringList folders{programFolder + QStringLiteral("translations"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath)};
    bool any = false;
    for (const QString& name : {QStringLiteral("qtbase_zh_CN"), QStringLiteral("qt_zh_CN")}) {
        auto translator = std::make_unique<QTranslator>(QCoreApplication::instance());
        bool loaded = false;
        for (const QString& folder : folders)
            if (!loaded && translator->load(name, folder))
                loaded = true;
        if (loaded && QCoreApplication::installTranslator(translator.get())) {
            translator.release(); // owned by the application object
            any = true;
        }
    }
    return any;
}

void TApplication::ShowUnhandled() {
    // Override cursors are stacked, so a handler that threw under a busy cursor may have left
    // several.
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
