#pragma once
// Everything an operation asks of the user goes through this interface: the desktop program shows
// dialogs, the command-line tool answers from its options, tests script the answers.

#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo {

enum class TButton { Ok, Cancel, Yes, No };

class IUserInteraction {
public:
    virtual ~IUserInteraction() = default;
    virtual void ShowInfo(const QString& text, const QString& caption = QStringLiteral("提示")) = 0;
    // A message with a warning icon; where there are no icons, an ordinary message.
    virtual void ShowWarning(const QString& text, const QString& caption = QStringLiteral("提示")) {
        ShowInfo(text, caption);
    }
    virtual TButton AskOkCancel(const QString& text, const QString& caption = QStringLiteral("提示")) = 0;
    virtual TButton AskYesNo(const QString& text, const QString& caption = QStringLiteral("提示")) = 0;
    virtual TButton AskYesNoCancel(const QString& text, const QString& caption = QStringLiteral("提示")) = 0;
    // The password prompt; nothing when cancelled.
    virtual std::optional<QString> AskPassword() = 0;
    // The password of a project file, the prompt naming the file.
    virtual std::optional<QString> AskProjectPassword(const QString& fileName) {
        Q_UNUSED(fileName);
        return AskPassword();
    }
    // The version window after a project's version was compared with the program's: `result` 0
    // (incompatible) or 1 (compatible, program older). The texts are the two versions as shown.
    virtual void ShowVersionWindow(int result, const QString& programVersion, const QString& fileVersion) {
        Q_UNUSED(programVersion);
        Q_UNUSED(fileVersion);
        ShowInfo(result == 0 ? QStringLiteral("主程序版本与文件版本不一致，请下载相应的程序打开此文件")
                             : QStringLiteral("当前版本不一致,但可以兼容使用，建议更新"),
                 QStringLiteral("文件版本提示"));
    }
};

// Answers fixed in advance: a password, the button for every question, and a record of every
// message, for the command-line tool and the tests.
class TScriptedInteraction : public IUserInteraction {
public:
    std::optional<QString> password;
    TButton answer = TButton::Yes;
    QStringList messages;
    QStringList passwordFiles; // the files the password prompts named

    void ShowInfo(const QString& text, const QString&) override { messages << text; }
    TButton AskOkCancel(const QString& text, const QString&) override { return Ask(text, TButton::Ok, TButton::Cancel); }
    TButton AskYesNo(const QString& text, const QString&) override { return Ask(text, TButton::Yes, TButton::No); }
    TButton AskYesNoCancel(const QString& text, const QString&) override {
        messages << text;
        return answer;
    }
    std::optional<QString> AskPassword() override { return password; }
    std::optional<QString> AskProjectPassword(const QString& fileName) override {
        passwordFiles << fileName;
        return password;
    }

private:
    TButton Ask(const QString& text, TButton yes, TButton no) {
        messages << text;
        return (answer == TButton::Yes || answer == TButton::Ok) ? yes : no;
    }
};

} // namespace ruvo
