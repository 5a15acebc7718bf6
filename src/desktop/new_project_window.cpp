/*
 * Takes in a tender file through a dialog and shows what was read from it. The import button asks
 * the supplied chooser for a path, runs the intake with its progress lines going to the memo, and
 * fills the four fields on success. The path field doubles as the window's state: OK accepts only
 * while it holds text, and the caller reads the result from it.
 */
#include "new_project_window.h"

#include "tender_intake.h"
#include "user_interaction.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

TFrm_NewProject::TFrm_NewProject(TChooseFile chooseFile, IUserInteraction& ui, QWidget* parent)
    : QDialog(parent), chooseFile_(std::move(chooseFile)), ui_(ui) {
    setObjectName(QStringLiteral("Frm_NewProject"));
    setWindowTitle(QStringLiteral("新建投标工程"));
    auto* note = new QLabel(QStringLiteral("新建工程：先导入招标文件，获取项目名称、项目编码、招标人相关信息，"
                                           "点击确定按钮即可创建工程"),
                            this);
    note->setWordWrap(true);
    // The fields are read-only, so their text comes from an intake and cannot be typed in. That is
    // what lets OK rely on the path field alone.
    auto edit = [this](const char* name) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        return e;
    };
    Edt_ZbFilePath = edit("Edt_ZbFilePath");
    Edt_ProjectName = edit("Edt_ProjectName");
    Edt_ProjectCode = edit("Edt_ProjectCode");
    Edt_ZbPeople = edit("Edt_ZbPeople");
    Btn_Import = new QPushButton(QStringLiteral(".."), this);
    Btn_Import->setObjectName(QStringLiteral("Btn_Import"));
    Btn_Import->setFixedWidth(32);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setReadOnly(true);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { color: red; }"));
    Btn_OK = new QPushButton(QStringLiteral("确定"), this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_Cancel = new QPushButton(QStringLiteral("取消"), this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    connect(Btn_Import, &QPushButton::clicked, this, &TFrm_NewProject::Btn_ImportClick);
    // OK goes through its own slot rather than straight to accept, because the path has to be
    // checked first.
    connect(Btn_OK, &QPushButton::clicked, this, &TFrm_NewProject::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("招标文件："), this), 0, 0);
    grid->addWidget(Edt_ZbFilePath, 0, 1);
    grid->addWidget(Btn_Import, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("项目名称："), this), 1, 0);
    grid->addWidget(Edt_ProjectName, 1, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("项目编码："), this), 2, 0);
    grid->addWidget(Edt_ProjectCode, 2, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("招标人："), this), 3, 0);
    grid->addWidget(Edt_ZbPeople, 3, 1, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Btn_OK);
    buttons->addWidget(Btn_Cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    // The grid was created without a parent; adding it here hands it to the window's layout, as
    // the next but two does for the button row.
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("招标文件解析进程："), this));
    layout->addWidget(Memo1, 1);
    layout->addLayout(buttons);
    resize(389, 405);
}

// Read from the widget on each call, so there is no second copy to keep in step with the field.
QString TFrm_NewProject::TenderFile() const { return Edt_ZbFilePath->text().trimmed(); }

void TFrm_NewProject::Btn_ImportClick() {
    Btn_OK->setEnabled(false);
    Btn_Import->setEnabled(false);
    // The destructor turns both buttons on again on every way out of the slot: a cancelled choice,
    // a failed intake or a success. Until then neither can be pressed while the chooser or the
    // intake shows a window of its own.
    struct Enable {
        TFrm_NewProject* w;
        ~Enable() {
            w->Btn_OK->setEnabled(true);
            w->Btn_Import->setEnabled(true);
        }
    } enable{this};
    const QString chosen = chooseFile_ ? chooseFile_(QString::fromUtf16(kTenderFileFilter)) : QString();
    // Checked before anything is cleared, so cancelling the chooser keeps the results of an
    // earlier intake.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        return;
    // The old values go before the new intake starts; otherwise a failure would leave the previous
    // file in place and OK would accept it.
    for (QLineEdit* e : {Edt_ZbFilePath, Edt_ProjectName, Edt_ProjectCode, Edt_ZbPeople})
        e->clear();
    Memo1->clear();
    const TTenderIntakeResult result =
        ImportTenderFile(chosen, [this](const QString& line) { Memo1->appendPlainText(line); }, &ui_);
    // Failures leave the edits empty, so that OK refuses.
    if (!result.success)
        return;
    // The path kept is the one the intake returns, not the one chosen, so callers must work with
    // TenderFile().
    Edt_ZbFilePath->setText(result.path);
    Edt_ProjectName->setText(result.projectName);
    Edt_ProjectCode->setText(result.projectCode);
    Edt_ZbPeople->setText(result.tenderer);
}

void TFrm_NewProject::Btn_OKClick() {
    if (TenderFile().isEmpty()) {
        ui_.ShowInfo(QStringLiteral("招标文件未导入,请先导入招标文件！"), QStringLiteral("提示"));
        return;
    }
    accept();
}

} // namespace ruvo
