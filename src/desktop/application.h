#pragma once
// The desktop program's application object: an error that reaches the event loop is shown with the
// program's message and the program goes on.

#include <QApplication>

namespace ruvo {

class IUserInteraction;

inline constexpr char16_t kUnhandledErrorText[] =
    u"软件发生一个异常，请重新尝试。如果问题还存在，请与软件供应商联系！";

class TApplication : public QApplication {
    Q_OBJECT
public:
    TApplication(int& argc, char** argv);
    // Where the message goes; none: a message box.
    void SetInteraction(IUserInteraction* ui) { ui_ = ui; }
    bool notify(QObject* receiver, QEvent* event) override;
    // Qt's own dialogs (file, print, colour) and buttons in Chinese: the translations shipped in the
    // program folder's "translations/", else the system's. True when they were found.
    static bool InstallChineseTranslations(const QString& programFolder);

private:
    void ShowUnhandled();
    IUserInteraction* ui_ = nullptr;
};

} // namespace ruvo
