#pragma once
// The program's message boxes and its answers to the questions of the session, shown as windows:
// modal, always on top, with the caption given and the buttons in the user's language.

#include "user_interaction.h"

#include <QMessageBox>
#include <memory>

class QWidget;

namespace ruvo {

enum class TMessageKind { Info, OkCancel, YesNo, YesNoCancel };

// The box of one kind, not yet shown: information icon and OK, or question icon with its buttons.
std::unique_ptr<QMessageBox> MakeMessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                            QWidget* parent);
// Room for the box's title; again after anything that lays the box out anew (a new icon).
void WidenForTitle(QMessageBox& box);

// IUserInteraction over the windows of the desktop program.
class TWindowInteraction : public IUserInteraction {
public:
    explicit TWindowInteraction(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    void ShowInfo(const QString& text, const QString& caption) override;
    void ShowWarning(const QString& text, const QString& caption) override;
    TButton AskOkCancel(const QString& text, const QString& caption) override;
    TButton AskYesNo(const QString& text, const QString& caption) override;
    TButton AskYesNoCancel(const QString& text, const QString& caption) override;
    std::optional<QString> AskPassword() override;
    std::optional<QString> AskProjectPassword(const QString& fileName) override;
    void ShowVersionWindow(int result, const QString& programVersion, const QString& fileVersion) override;

private:
    TButton Run(TMessageKind kind, const QString& text, const QString& caption);
    QWidget* parent_;
};

} // namespace ruvo
