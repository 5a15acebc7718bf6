#include "project_attr_window.h"

#include "user_interaction.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

// Only mode 2 reads `start`; with other values the edits open empty. The interaction object is
// kept by reference and must outlive the window.
TfrmPrjAttr::TfrmPrjAttr(int mode, const TPrjAttrInput& start, IUserInteraction& ui, QWidget* parent)
    : QDialog(parent), ui_(ui) {
    setObjectName(QStringLiteral("frmPrjAttr"));
    setWindowTitle(QStringLiteral("新建工程属性"));
    auto* note = new QLabel(
        QStringLiteral("说明：以下各项均为必填项。\n"
                       "工程密码：随招标光盘发给投标人，用于打开电子招标文件；\n"
                       "清单锁定密码：随书面变更通知发给投标人，用于修改清单的四个统一项。"),
        this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    auto edit = [this](const char* name, bool secret) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        if (secret)
            e->setEchoMode(QLineEdit::Password);
        return e;
    };
    edtName = edit("edtName", false);
    edtUnit = edit("edtUnit", false);
    edtPassword = edit("edtPassword", true);
    edtRePass = edit("edtRePass", true);
    edtLockPass = edit("edtLockPass", true);
    edtRepLockPass = edit("edtRepLockPass", true);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("工程名称："), edtName);
    form->addRow(QStringLiteral("建设单位："), edtUnit);
    form->addRow(QStringLiteral("工程密码："), edtPassword);
    form->addRow(QStringLiteral("重复工程密码："), edtRePass);
    form->addRow(QStringLiteral("清单锁定密码："), edtLockPass);
    form->addRow(QStringLiteral("重复锁定密码："), edtRepLockPass);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    // A focused button without auto-default passes Enter on to the dialog, so keyPressEvent alone
    // decides what the key does.
    btnOk->setAutoDefault(false);
    btnCancel->setAutoDefault(false);
    connect(btnOk, &QPushButton::clicked, this, &TfrmPrjAttr::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addLayout(form);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(476, 359);

    if (mode == 2) {
        edtName->setText(start.name);
        edtUnit->setText(start.unit);
        edtPassword->setText(start.password);
        edtRePass->setText(start.repeatPassword);
        edtLockPass->setText(start.lockPassword);
        edtRepLockPass->setText(start.repeatLockPassword);
    }
    edtName->setFocus();
}

// The values are filled in by position, so their order here must match that of TPrjAttrInput. A
// swap of two texts would compile and mix up the entries.
TPrjAttrInput TfrmPrjAttr::Entries() const {
    return {edtName->text(),     edtUnit->text(),     edtPassword->text(),
            edtRePass->text(),   edtLockPass->text(), edtRepLockPass->text()};
}

// The checks run on the current texts at each attempt. A failure is reported, the focus goes to
// the field it names, and the window stays open with everything typed so far. accept() is reached
// only without a failure, so callers that see Accepted need no check of their own.
void TfrmPrjAttr::btnOkClick() {
    if (const auto failure = ValidateProjectAttributes(Entries())) {
        ui_.ShowInfo(failure->message, QStringLiteral("提示"));
        switch (failure->focus) {
        case TPrjAttrField::Name:
            edtName->setFocus();
            break;
        case TPrjAttrField::Unit:
            edtUnit->setFocus();
            break;
        case TPrjAttrField::Password:
            edtPassword->setFocus();
            break;
        case TPrjAttrField::LockPassword:
            edtLockPass->setFocus();
            break;
        }
        return;
    }
    accept();
}

void TfrmPrjAttr::keyPressEvent(QKeyEvent* event) {
    // Enter moves on to the next entry; Escape cancels.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The focus follows the order in which the widgets were created. Enter thus walks from the
        // name through the five other edits to the OK button, where the next Enter confirms.
        if (focusWidget() == btnOk)
            btnOkClick();
        else if (focusWidget() == btnCancel)
            reject();
        else
            focusNextChild();
        return;
    }
    QDialog::keyPressEvent(event);
}

// The window lives on the stack, so its texts are copied out after exec() and before it is
// destroyed. `entries` is both the starting content and the result, and is written only on
// confirmation.
bool AskProjectAttributes(int mode, TPrjAttrInput& entries, IUserInteraction& ui, QWidget* parent) {
    TfrmPrjAttr window(mode, entries, ui, parent);
    if (window.exec() != QDialog::Accepted)
        return false;
    entries = window.Entries();
    return true;
}

bool EditProjectAttributes(int mode, TPrjAttri& attrs, IUserInteraction& ui, QWidget* parent) {
    TPrjAttrInput entries = AttributesForEditing(attrs);
    if (!AskProjectAttributes(mode, entries, ui, parent))
        return false;
    try {
        ApplyProjectAttributes(entries, attrs);
    } catch (const std::exception& e) {
        ui.ShowInfo(QString::fromUtf8(e.what()));
        return false;
    }
    return true;
}

} // namespace ruvo
