#pragma once
// The questions the main window asks through windows of its own: file dialogs and the windows that
// start a project. The desktop program shows them; tests answer them.

#include "project_rules.h"

#include <QString>

class QWidget;

namespace ruvo {

class IUserInteraction;

class IShellDialogs {
public:
    virtual ~IShellDialogs() = default;
    // `filter` is written as the program writes it: "description|patterns|description|patterns",
    // patterns separated by ";". Each returns an empty text when cancelled.
    virtual QString OpenFile(const QString& caption, const QString& folder, const QString& filter) = 0;
    virtual QString SaveFile(const QString& caption, const QString& folder, const QString& filter,
                             const QString& proposedName) = 0;
    virtual QString ChooseFolder(const QString& caption, const QString& folder) = 0;
    // The project attributes window in "new" mode; false when cancelled.
    virtual bool AskNewTenderProject(TPrjAttrInput& entries) = 0;
    // The new-bid-project window; the received tender file it took in, empty when cancelled.
    virtual QString AskNewBidProject() = 0;
    // A PDF file in a viewer.
    virtual void ShowPdf(const QString& path) = 0;
    virtual void ShowAbout() = 0;
};

// "RD文件(*.RD)|*.RD" as a Qt name filter list ("RD文件 (*.RD)").
QString QtNameFilters(const QString& filter);

// The dialogs as windows over `parent`.
class TWindowDialogs : public IShellDialogs {
public:
    TWindowDialogs(QWidget* parent, IUserInteraction& ui, QString aboutText, QString title);
    void SetParent(QWidget* parent) { parent_ = parent; }
    QString OpenFile(const QString& caption, const QString& folder, const QString& filter) override;
    QString SaveFile(const QString& caption, const QString& folder, const QString& filter,
                     const QString& proposedName) override;
    QString ChooseFolder(const QString& caption, const QString& folder) override;
    bool AskNewTenderProject(TPrjAttrInput& entries) override;
    QString AskNewBidProject() override;
    void ShowPdf(const QString& path) override;
    void ShowAbout() override;

private:
    QWidget* parent_;
    IUserInteraction& ui_;
    QString aboutText_;
    QString title_;
};

} // namespace ruvo
