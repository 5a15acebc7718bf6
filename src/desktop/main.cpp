// The desktop program: one instance per user, the start-up of the program folder and its settings,
// the start window for a second, then the main window until it closes.

#include "application.h"
#include "main_window.h"
#include "program_folder.h"
#include "message_boxes.h"
#include "project_window_child.h"
#include "scratch_files.h"
#include "shell_dialogs.h"
#include "single_instance.h"
#include "start_window.h"
#include "startup.h"
#include "tool_icons.h"

#include <QEventLoop>
#include <QTimer>

int main(int argc, char** argv) {
    using namespace ruvo;
    TApplication app(argc, argv);
    QApplication::setWindowIcon(ToolIcon(QStringLiteral("水"), 0x1565c0));
    TSingleInstance instance;
    if (!instance.Acquire())
        return 0; // another instance runs: end without a word
    // What runs that were killed left behind goes first.
    SweepStaleScratch();

    TApplication::InstallChineseTranslations(ProgramFolder());
    const TStartup startup = StartUp(QStringLiteral("水利工程电子招投标文件编制系统"));
    QApplication::setApplicationName(QStringLiteral("ruvo"));

    TfrmStart start(startup.startImage, startup.title);
    start.show();
    QEventLoop wait;
    QTimer::singleShot(1000, &wait, &QEventLoop::quit);
    wait.exec();

    TWindowInteraction ui;
    TWindowDialogs dialogs(nullptr, ui, startup.setInfo.AboutText, startup.title);
    TfrmMain window(startup, ui, dialogs);
    window.SetProjectChildFactory(ProjectWindowFactory(ui));
    ui.SetParent(&window);
    dialogs.SetParent(&window);
    app.SetInteraction(&ui);
    window.showMaximized();
    start.close();
    // A start-up project that is refused or cancelled leaves the program without a project.
    window.OpenStartupProject();
    return app.exec();
}
