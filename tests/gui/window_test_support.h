#pragma once
// What the project-window tests share: one application object for the process, and a program folder
// with what a project window needs.

#include "support.h"

#include <QApplication>
#include <QFile>
#include <QString>

namespace ruvo::test {

// Made on first use and never destroyed: Qt's own statics may be gone by the time exit handlers run.
inline QApplication& WindowTestApplication() {
    static int argc = 1;
    static char arg0[] = "test";
    static char* argv[] = {arg0, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// Version.ini and the shipped GridColumns.ini in the program folder `home` (ending with '/').
inline void PrepareWindowProgramFolder(const QString& home) {
    WriteBytes(home + QStringLiteral("Version.ini"), "[SoftVersion]\r\nVersionNo=3.5.0.1\r\n");
    QFile::copy(QStringLiteral(RUVO_BIN_DIR "/GridColumns.ini"), home + QStringLiteral("GridColumns.ini"));
}

} // namespace ruvo::test
