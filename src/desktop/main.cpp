// The desktop program: one instance per user, the start-up of the program folder and its settings,
// the start window for a second, then the main window until it closes.

#include "application.h"
#include "main_window.h"
#include "program_folder.h"
#include "message_boxes.h"
#include "program_help.h"
#include "project_window_child.h"
#include "scratch_files.h"
#include "shell_dialogs.h"
#include "single_instance.h"
#include "start_window.h"
#include "startup.h"
#include "tool_icons.h"

#include <QEventLoop>
#include <cstdio>
#include <QFileInfo>
#include <QTimer>

namespace {

constexpr const char* kUsage =
    "ruvo [--help] [--version]\n"
    "水利工程电子招投标文件编制系统的桌面程序。程序目录为 RUVO_HOME，或本程序所在的文件夹；\n"
    "需要图形显示（DISPLAY 或 WAYLAND_DISPLAY，或 QT_QPA_PLATFORM 指定的平台）。\n"
    "不用窗口的批处理见 ruvo-cli --help。";

} // namespace

int main(int argc, char** argv) {
    using namespace ruvo;
    if (AnswerHelpOrVersion(argc, argv, "ruvo", kUsage))
        return 0;
    // Without a display Qt would abort: say what the program needs instead.
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "ruvo：没有图形显示（DISPLAY 或 WAYLAND_DISPLAY 未设置），无法打开窗口。\n用法: %s\n",
                     kUsage);
        return 1;
    }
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
    // A file to open (a double click on a .RD, .zbs, .tbs, .招标文件 or .补充文件) takes the place of
    // the start-up project.
    const QStringList files = QCoreApplication::arguments().mid(1);
    if (!files.isEmpty() && !files.front().startsWith(QLatin1Char('-')))
        window.OpenPath(QFileInfo(files.front()).absoluteFilePath());
    else
        window.OpenStartupProject(); // refused or cancelled, it leaves the program without a project
    return app.exec();
}
