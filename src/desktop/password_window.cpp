#include "password_window.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace ruvo {

TfrmInput::TfrmInput(QWidget* parent, const QString& fileName) : QDialog(parent) {
    setObjectName(QStringLiteral("frmInput"));
    setWindowTitle(QStringLiteral("提示"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* label = new QLabel(QStringLiteral("请输入密码："), this);
    edtPsw = new QLineEdit(this);
    edtPsw->setObjectName(QStringLiteral("edtPsw"));
    edtPsw->setEchoMode(QLineEdit::Password);
    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in the entry moves on to the buttons, as Tab does.
    connect(edtPsw, &QLineEdit::returnPressed, btnOk, [this] { btnOk->setFocus(); });

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(edtPsw, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    if (!fileName.isEmpty()) {
        auto* file = new QLabel(QStringLiteral("工程文件：%1").arg(fileName), this);
        file->setObjectName(QStringLiteral("lblFile"));
        layout->addWidget(file);
    }
    layout->addLayout(row);
    layout->addLayout(buttons);
    setFixedSize(QSize(214, 91).expandedTo(sizeHint()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    edtPsw->setFocus();
}

QString TfrmInput::Entry() const { return edtPsw->text(); }

} // namespace ruvo
