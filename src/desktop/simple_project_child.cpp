/*
 * Shows the project's name, building unit and single projects straight from the session. A row in
 * the list is the index of the single project in the session, so both must keep the same order.
 * Selecting a row switches the session and then sets the main window's import buttons;
 * RefreshGrids rebuilds the list without setting off that path.
 */
#include "simple_project_child.h"

#include "main_window.h"
#include "project_session.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace ruvo {

TfrmSimpleChild::TfrmSimpleChild(TProjectSession& session, TfrmMain& main)
    : QWidget(nullptr), session_(session), main_(main) {
    setObjectName(QStringLiteral("frmChild"));
    setWindowTitle(session.Attributes().ProjectName);
    lblProject = new QLabel(this);
    lblProject->setObjectName(QStringLiteral("lblProject"));
    QFont f = lblProject->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.2);
    lblProject->setFont(f);
    lblUnit = new QLabel(this);
    lblUnit->setObjectName(QStringLiteral("lblUnit"));
    lstSPrj = new QListWidget(this);
    lstSPrj->setObjectName(QStringLiteral("lstSPrj"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblProject);
    layout->addWidget(lblUnit);
    layout->addWidget(new QLabel(QStringLiteral("单项工程："), this));
    layout->addWidget(lstSPrj, 1);
    // This fires on changes made by code as well as by the user. Row −1 means no selection and
    // switches the import off. Otherwise the session changes first, so the chosen project is
    // already current when the import becomes available.
    connect(lstSPrj, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row < 0) {
            main_.SetImportButtons(0);
            return;
        }
        session_.SwitchSingleProject(row);
        main_.SetImportButtons(2);
    });
    RefreshGrids();
}

void TfrmSimpleChild::RefreshGrids() {
    lblProject->setText(session_.Attributes().ProjectName);
    lblUnit->setText(QStringLiteral("建设单位：") + session_.Attributes().BuildUnit);
    // The selection stays where it was; at first nothing is selected, as the project node is.
    const int selected = lstSPrj->currentRow();
    // Without the block, clearing the list would report row −1 and turn the import buttons off,
    // and restoring the row would switch the session again.
    const QSignalBlocker block(lstSPrj);
    lstSPrj->clear();
    for (const auto& sprj : session_.SingleProjects())
        lstSPrj->addItem(sprj->Name());
    // A row past the new end is not restored: 2 fails against a list now holding two names.
    if (selected >= 0 && selected < lstSPrj->count())
        lstSPrj->setCurrentRow(selected);
}

void TfrmSimpleChild::ToggleNavigation() { lstSPrj->setVisible(!lstSPrj->isVisible()); }

TProjectChild MakeSimpleProjectChild(TProjectSession& session, TfrmMain& main) {
    // Created without a parent; the callbacks below hold the bare pointer and may only be called
    // while the widget exists.
    auto* w = new TfrmSimpleChild(session, main);
    TProjectChild child;
    child.widget = w;
    child.refreshGrids = [w] { w->RefreshGrids(); };
    child.toggleNavigation = [w] { w->ToggleNavigation(); };
    return child;
}

} // namespace ruvo
