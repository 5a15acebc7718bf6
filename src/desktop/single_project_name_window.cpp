/*
 * Asks for a single project's name and lets the dialog close with OK only once the name passes
 * ValidateSinglePrjName. AskSinglePrjName runs it modally and hands the result to the caller's
 * string, while the class itself keeps the entry only in its line edit.
 */
#include "single_project_name_window.h"

#include "project_rules.h"
#include "user_interaction.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

TfrmInputSPrjName::TfrmInputSPrjName(const QString& name, IUserInteraction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("frmInputSPrjName"));
    setWindowTitle(QStringLiteral("请输入单项工程名称"));
    edtSPrjName = new QLineEdit(name.trimmed(), this);
    edtSPrjName->setObjectName(QStringLiteral("edtSPrjName"));
    btnOk = new QPushButton(QStringLiteral("确定(&O)"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    // Enter in the line edit presses this button, so it goes through the same check as a click.
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &TfrmInputSPrjName::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(edtSPrjName);
    layout->addLayout(buttons);
    resize(299, 95);
}

// Trimmed at reading, because accept() leaves the text in the edit as typed.
QString TfrmInputSPrjName::Name() const { return edtSPrjName->text().trimmed(); }

void TfrmInputSPrjName::accept() {
    // A value here is the reason for refusal. Returning without QDialog::accept() keeps the window
    // open with the entry still there to correct.
    if (const auto why = ValidateSinglePrjName(edtSPrjName->text())) {
        ui_.ShowInfo(*why, QStringLiteral("提示"));
        return;
    }
    QDialog::accept();
}

bool AskSinglePrjName(QString& name, IUserInteraction& ui, QWidget* parent) {
    TfrmInputSPrjName window(name, ui, parent);
    // On cancel the caller's `name` stays exactly as passed, without even the trimming.
    if (window.exec() != QDialog::Accepted)
        return false;
    name = window.Name();
    return true;
}

} // namespace ruvo
