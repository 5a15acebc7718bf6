/*
 * Runs the login and the two selection dialogs of the online service, each wrapped in a function
 * that returns the choice or nothing. A dialog starts a call on the client, and RunOnlineCall
 * waits for it in a nested event loop behind a progress window. The answer is then sifted in a
 * fixed order: cancelled, failed, refused by the service, usable. Only a usable answer fills a
 * list or lets the dialog accept; after the others it stays open for another try or a cancel. The
 * selection dialogs fetch their list once, after first being shown, and keep the result in members
 * that are read after exec().
 */
#include "online_windows.h"

#include "log.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <exception>
#include <functional>

namespace ruvo {
namespace {

// Failures go to the log as well, for the support desk; the texts never hold a password.
void Log(const QString& text) {
    try {
        WriteLog(text);
    } catch (const std::exception&) {
        // A log that cannot be written must not stop the command.
    }
}

// The password edit shows "*" for each character, whatever the style's own mask.
class TStarMask : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QLabel* Hint(const QString& text, QWidget* parent) {
    auto* hint = new QLabel(QStringLiteral("温馨提示：\n") + text, parent);
    hint->setObjectName(QStringLiteral("lblHint"));
    hint->setWordWrap(true);
    hint->setStyleSheet(QStringLiteral("QLabel { color: #1f4e79; background: #fff8dc; border: 1px solid #e0c97f; "
                                       "padding: 6px; }"));
    return hint;
}

// "确定" and "取消" on the right.
QHBoxLayout* Buttons(QDialog* dialog, QPushButton*& ok, QPushButton*& cancel) {
    auto* row = new QHBoxLayout;
    row->addStretch();
    ok = new QPushButton(QStringLiteral("确定"), dialog);
    ok->setObjectName(QStringLiteral("btnOK"));
    ok->setDefault(true);
    cancel = new QPushButton(QStringLiteral("取消"), dialog);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    row->addWidget(ok);
    row->addWidget(cancel);
    // OK is left unconnected here, because each dialog joins it to its own checks and accepts only
    // when they pass. Cancel needs no check.
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

QTreeWidget* List(const QString& name, const QStringList& columns, QWidget* parent) {
    auto* list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setColumnCount(static_cast<int>(columns.size()));
    list->setHeaderLabels(columns);
    list->setRootIsDecorated(false);
    list->setAlternatingRowColors(true);
    list->setUniformRowHeights(true);
    // The last column holds the check box and keeps a fixed width; each window names another
    // column to take up the spare room.
    list->header()->setStretchLastSection(false);
    return list;
}

QTreeWidgetItem* CheckRow(QTreeWidget* list, int number) {
    auto* item = new QTreeWidgetItem(list);
    item->setText(0, QString::number(number));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    // The check box sits in the last column, and Checked looks for it there: column 2 of the
    // three-column list, column 4 of the five-column one. A column added at the end would move it.
    item->setCheckState(list->columnCount() - 1, Qt::Unchecked);
    return item;
}

// The check boxes do not exclude each other, so several rows can come back, in list order. The
// limit of one is enforced only when OK is pressed.
QList<QTreeWidgetItem*> Checked(QTreeWidget* list) {
    QList<QTreeWidgetItem*> rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->checkState(list->columnCount() - 1) == Qt::Checked)
            rows << list->topLevelItem(i);
    return rows;
}

// The one row checked in the list, or null after telling the user that none or more than one is.
QTreeWidgetItem* TheOneChecked(QTreeWidget* list, const QString& what, IUserInteraction& ui) {
    const QList<QTreeWidgetItem*> rows = Checked(list);
    // An empty list, as left by a failed or cancelled fetch, ends here too.
    if (rows.isEmpty()) {
        ui.ShowInfo(QStringLiteral("未选中任何%1！").arg(what), QStringLiteral("提示"));
        return nullptr;
    }
    if (rows.size() > 1) {
        ui.ShowInfo(QStringLiteral("只允许选中一个%1！").arg(what), QStringLiteral("提示"));
        return nullptr;
    }
    return rows.front();
}

// Runs `fetch` once, after the dialog is first painted, so that the progress window stands over it.
void FetchWhenFirstShown(QDialog* dialog, bool& scheduled, std::function<void()> fetch) {
    // A show event can come more than once in a dialog's life. The flag lives in the dialog and is
    // taken by reference, so later events find it set.
    if (scheduled)
        return;
    scheduled = true;
    // The zero timer fires when control is back in the event loop, not inside the show event. With
    // the dialog as its context it is dropped if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, std::move(fetch));
}

} // namespace

// --- progress --------------------------------------------------------------------------------------

TOnlineProgress::TOnlineProgress(const QString& title, int position, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmOnlineProgress"));
    setWindowTitle(title);
    setModal(true);
    auto* l = new QVBoxLayout(this);
    lblTitle = new QLabel(title + QStringLiteral("，请稍候...."), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    bar = new QProgressBar(this);
    bar->setObjectName(QStringLiteral("bar"));
    bar->setTextVisible(false);
    // Zero is a real position and gives an empty bar; only negative values select the moving one.
    if (position < 0) {
        bar->setRange(0, 0); // a moving bar: how long the server takes is unknown
    } else {
        bar->setRange(0, 100);
        bar->setValue(position);
    }
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(btnCancel);
    l->addWidget(lblTitle);
    l->addWidget(bar);
    l->addLayout(row);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(360, 120);
}

// The answer is returned by reference, so callers hold the call in a local pointer for as long as
// they read it. After a cancel the answer is still returned, and callers recognise it by
// TOnlineFailure::Cancelled.
const TOnlineAnswer& RunOnlineCall(TOnlineCall& call, const QString& title, QWidget* parent, int position) {
    // A call that is already finished needs no window, and its finished signal would no longer
    // come to close one.
    if (call.IsFinished())
        return call.Answer();
    TOnlineProgress progress(title, position, parent);
    QObject::connect(&call, &TOnlineCall::finished, &progress, &QDialog::accept);
    // Esc and the window's close button reject the dialog just as the cancel button does, so each
    // of them cancels the call.
    QObject::connect(&progress, &QDialog::rejected, &call, &TOnlineCall::Cancel);
    // Asked again after connecting: if the call had finished in between, exec() would wait for a
    // signal already sent.
    if (!call.IsFinished())
        progress.exec();
    return call.Answer();
}

// --- 登陆 -------------------------------------------------------------------------------------------

TfrmLogin::TfrmLogin(TOnlineClient& client, IUserInteraction& ui, QWidget* parent)
    : QDialog(parent), client_(client), ui_(ui) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("登陆"));
    auto* l = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    UserName = new QLineEdit(this);
    UserName->setObjectName(QStringLiteral("UserName"));
    Password = new QLineEdit(this);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    auto* mask = new TStarMask;
    // setStyle does not take ownership of a style, so the dialog is made its parent and deletes
    // it.
    mask->setParent(this);
    Password->setStyle(mask);
    grid->addWidget(new QLabel(QStringLiteral("*用户名："), this), 0, 0);
    grid->addWidget(UserName, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("*密码："), this), 1, 0);
    grid->addWidget(Password, 1, 1);
    l->addLayout(grid);
    l->addLayout(Buttons(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &TfrmLogin::btnOKClick);
    resize(320, 130);
}

TfrmLogin::~TfrmLogin() {
    // Covers the ways out that skip the clearing in btnOKClick, such as a cancel. The edit is a
    // child widget and still exists while this body runs.
    Password->clear();
}

// Accepts the dialog only after a login the service confirmed; every other outcome returns with
// the window still open and the password still in its edit for another try.
void TfrmLogin::btnOKClick() {
    const QString user = UserName->text().trimmed();
    if (user.isEmpty()) {
        ui_.ShowInfo(QStringLiteral("用户名不能为空！"), QStringLiteral("提示"));
        return;
    }
    // Trimmed before the test, so a password of blanks alone counts as empty, and blanks at either
    // end are not sent.
    QString password = Password->text().trimmed();
    if (password.isEmpty()) {
        ui_.ShowInfo(QStringLiteral("密码不能为空！"), QStringLiteral("提示"));
        return;
    }
    std::unique_ptr<TOnlineCall> call = client_.Login(user, password);
    // Overwrites this local string once the call has been created from it. The edit keeps its own
    // text until success or the end of the dialog.
    password.fill(u'\0');
    const TOnlineAnswer& a = RunOnlineCall(*call, QStringLiteral("正在登陆企业库"), this);
    // The user cancelled, so there is nothing to report.
    if (a.failure == TOnlineFailure::Cancelled)
        return;
    if (!a.Ok()) {
        Log(QStringLiteral("登陆企业库失败：") + a.error);
        ui_.ShowInfo(QStringLiteral("登陆企业库失败！\n") + a.error, QStringLiteral("提示"));
        return;
    }
    // Login needs exactly "1". The two list fetches are looser and stop only at "0", so a status
    // of "2" would be refused here but accepted there.
    if (a.service.Status != u"1") {
        ui_.ShowInfo(a.service.Message.isEmpty() ? QStringLiteral("登陆企业库失败！") : a.service.Message,
                     QStringLiteral("提示"));
        return;
    }
    // The trimmed name is stored, and before accept(), because LoginEnterprise reads it as soon as
    // exec() returns. It can't be empty at this point.
    user_ = user;
    Password->clear();
    accept();
}

// --- 获取企业资质 -------------------------------------------------------------------------------------

Tfrm_EAptitude::Tfrm_EAptitude(TOnlineClient& client, IUserInteraction& ui, const QString& userName, QWidget* parent)
    : QDialog(parent), client_(client), ui_(ui), user_(userName) {
    setObjectName(QStringLiteral("frm_EAptitude"));
    setWindowTitle(QStringLiteral("获取企业资质"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(Hint(QStringLiteral("    从下列企业资质列表中选取一个企业资质，按确定按钮即可。"), this));
    EAptitudeTreeList = List(QStringLiteral("EAptitudeTreeList"),
                             {QStringLiteral("序号"), QStringLiteral("资质名称"), QStringLiteral("是否选择")}, this);
    EAptitudeTreeList->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    EAptitudeTreeList->setColumnWidth(0, 50);
    EAptitudeTreeList->setColumnWidth(2, 70);
    l->addWidget(EAptitudeTreeList, 1);
    l->addLayout(Buttons(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &Tfrm_EAptitude::btnOKClick);
    resize(520, 360);
}

void Tfrm_EAptitude::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FetchWhenFirstShown(this, scheduled_, [this] {
        // A FetchList called directly before the timer fires makes the scheduled one unnecessary.
        if (!fetched_)
            FetchList();
    });
}

void Tfrm_EAptitude::FetchList() {
    // Set before the call, so a fetch that fails or is cancelled also counts as done and the timer
    // does not repeat it.
    fetched_ = true;
    EAptitudeTreeList->clear();
    std::unique_ptr<TOnlineCall> call = client_.GetEnterAptitudeList(user_);
    const TOnlineAnswer& a = RunOnlineCall(*call, QStringLiteral("正在获取企业资质信息"), this);
    if (a.failure == TOnlineFailure::Cancelled)
        return;
    if (!a.Ok()) {
        Log(QStringLiteral("获取企业资质失败：") + a.error);
        ui_.ShowInfo(QStringLiteral("获取企业资质失败！\n") + a.error, QStringLiteral("提示"));
        return;
    }
    // The call itself went through, but the service declined; its own message is shown and the
    // list stays empty.
    if (a.service.Status == u"0") {
        ui_.ShowInfo(a.service.Message, QStringLiteral("提示"));
        return;
    }
    // Row numbers start at 1. An answer without aptitudes leaves the list empty with no message,
    // and OK then reports that nothing is checked.
    int n = 0;
    for (const QString& name : a.service.Aptitudes)
        CheckRow(EAptitudeTreeList, ++n)->setText(1, name);
}

void Tfrm_EAptitude::btnOKClick() {
    const QTreeWidgetItem* row = TheOneChecked(EAptitudeTreeList, QStringLiteral("企业资质"), ui_);
    if (!row)
        return;
    // Column 1 holds the name exactly as the service sent it; column 0 is just the running number.
    chosen_ = row->text(1);
    accept();
}

// --- 获取项目经理及资质 ---------------------------------------------------------------------------------

Tfrm_SelectManager::Tfrm_SelectManager(TOnlineClient& client, IUserInteraction& ui, const QString& userName,
                                       bool constructionCheck, QWidget* parent)
    : QDialog(parent), client_(client), ui_(ui), user_(userName), check_(constructionCheck) {
    setObjectName(QStringLiteral("frm_SelectManager"));
    setWindowTitle(QStringLiteral("获取项目经理及资质"));
    auto* l = new QVBoxLayout(this);
    l->addWidget(Hint(QStringLiteral("    从下列项目经理列表中选取一个项目经理，并在“资质名称”中选择他的一个资质，"
                                     "按确定按钮即可。"),
                      this));
    ManagerTreeList = List(QStringLiteral("ManagerTreeList"),
                           {QStringLiteral("序号"), QStringLiteral("名称"), QStringLiteral("身份证号"),
                            QStringLiteral("资质名称"), QStringLiteral("是否选择")},
                           this);
    ManagerTreeList->setColumnWidth(0, 50);
    ManagerTreeList->setColumnWidth(1, 90);
    ManagerTreeList->setColumnWidth(2, 160);
    ManagerTreeList->header()->setSectionResizeMode(3, QHeaderView::Stretch);
    ManagerTreeList->setColumnWidth(4, 70);
    l->addWidget(ManagerTreeList, 1);
    l->addLayout(Buttons(this, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &Tfrm_SelectManager::btnOKClick);
    resize(680, 380);
}

void Tfrm_SelectManager::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FetchWhenFirstShown(this, scheduled_, [this] {
        if (!fetched_)
            FetchList();
    });
}

// Gives null for a row outside the list or one without a drop-down, so callers have to test the
// result.
QComboBox* Tfrm_SelectManager::AptitudeBox(int row) const {
    QTreeWidgetItem* item = ManagerTreeList->topLevelItem(row);
    return item ? qobject_cast<QComboBox*>(ManagerTreeList->itemWidget(item, 3)) : nullptr;
}

void Tfrm_SelectManager::FetchList() {
    fetched_ = true;
    ManagerTreeList->clear();
    // Cleared together with the rows, since btnOKClick uses a row's index to look up its manager
    // here.
    managers_.clear();
    std::unique_ptr<TOnlineCall> call = client_.GetProjectManagerListByUsername(user_, 0);
    // The bar stands still at 50 of 100 during this call, unlike the moving bar of the others.
    const TOnlineAnswer& a = RunOnlineCall(*call, QStringLiteral("正在获取项目经理信息"), this, 50);
    if (a.failure == TOnlineFailure::Cancelled)
        return;
    if (!a.Ok()) {
        Log(QStringLiteral("获取项目经理信息失败：") + a.error);
        // A timeout gets its own heading for the user, while the log line is the same for both
        // cases.
        ui_.ShowInfo((a.failure == TOnlineFailure::Timeout ? QStringLiteral("连接超时！\n")
                                                           : QStringLiteral("获取项目经理信息失败！\n")) +
                         a.error,
                     QStringLiteral("提示"));
        return;
    }
    if (a.service.Status == u"0") {
        ui_.ShowInfo(a.service.Message, QStringLiteral("提示"));
        return;
    }
    // Rows are added in this same order and the list is not sorted, so row 2 belongs to
    // managers_[2], shown as number 3. Sorting the list would break that match.
    managers_ = a.service.Managers;
    int n = 0;
    for (const TManager& m : managers_) {
        QTreeWidgetItem* item = CheckRow(ManagerTreeList, ++n);
        item->setText(1, m.Name);
        item->setText(2, m.IDNo);
        // The manager's own aptitudes, after an empty entry that stands for none chosen.
        auto* box = new QComboBox(ManagerTreeList);
        box->setObjectName(QStringLiteral("cbbAptitude%1").arg(n));
        box->addItem(QString());
        box->addItems(m.Aptitudes);
        // Adding the first entry to an empty box selects it, so the selection is taken back. Both
        // this state and the empty entry read as blank text, which btnOKClick treats as not
        // chosen.
        box->setCurrentIndex(-1);
        // The tree takes ownership of the box and deletes it along with its row.
        ManagerTreeList->setItemWidget(item, 3, box);
    }
    if (ManagerTreeList->topLevelItemCount() > 0)
        ManagerTreeList->setCurrentItem(ManagerTreeList->topLevelItem(0));
}

// Checks run from cheap to costly: one row checked, an aptitude picked in it, then the query to
// the service if it is switched on. Members are set only after the last one passes.
void Tfrm_SelectManager::btnOKClick() {
    QTreeWidgetItem* checked = TheOneChecked(ManagerTreeList, QStringLiteral("项目经理"), ui_);
    if (!checked)
        return;
    // The checked row counts, not the highlighted one, so an aptitude picked in another row has no
    // effect.
    const int row = ManagerTreeList->indexOfTopLevelItem(checked);
    QComboBox* box = AptitudeBox(row);
    const QString aptitude = box ? box->currentText() : QString();
    if (aptitude.trimmed().isEmpty()) {
        ui_.ShowInfo(QStringLiteral("未选择已选项目经理的资质！"), QStringLiteral("提示"));
        return;
    }
    // A reference into managers_, used again after the nested event loop below. Refilling the list
    // during that wait would leave it dangling.
    const TManager& m = managers_.at(row);
    if (check_) {
        std::unique_ptr<TOnlineCall> call = client_.getPersonSignInfo(m.IDNo);
        const TOnlineAnswer& a = RunOnlineCall(*call, QStringLiteral("正在查询项目经理的在建工程"), this);
        if (a.failure == TOnlineFailure::Cancelled)
            return;
        // With the check switched on, a failed query blocks the choice as well: no manager is
        // accepted without an answer.
        if (!a.Ok()) {
            Log(QStringLiteral("查询项目经理在建工程失败：") + a.error);
            ui_.ShowInfo(QStringLiteral("查询项目经理在建工程失败！\n") + a.error, QStringLiteral("提示"));
            return;
        }
        // The dialog stays open with its list, so another manager can be checked without a new
        // fetch.
        if (a.underConstruction) {
            ui_.ShowInfo(QStringLiteral("该项目经理已经有在建工程，不能选择！请重新选取！"), QStringLiteral("提示"));
            return;
        }
    }
    // The name comes from the fetched record and the aptitude from the drop-down, untrimmed.
    manager_ = m.Name;
    aptitude_ = aptitude;
    accept();
}

// --- the commands ----------------------------------------------------------------------------------

std::optional<QString> LoginEnterprise(TOnlineClient& client, IUserInteraction& ui, QWidget* parent) {
    TfrmLogin w(client, ui, parent);
    if (w.exec() != QDialog::Accepted)
        return std::nullopt;
    // Copied into the result before the window, which owns the text, goes out of scope; the two
    // functions below do the same.
    return w.LoggedInUser();
}

std::optional<QString> SelectEnterpriseAptitude(TOnlineClient& client, IUserInteraction& ui, const QString& userName,
                                                QWidget* parent) {
    Tfrm_EAptitude w(client, ui, userName, parent);
    if (w.exec() != QDialog::Accepted)
        return std::nullopt;
    return w.ChosenAptitude();
}

std::optional<std::pair<QString, QString>> SelectProjectManager(TOnlineClient& client, IUserInteraction& ui,
                                                                const QString& userName, bool constructionCheck,
                                                                QWidget* parent) {
    Tfrm_SelectManager w(client, ui, userName, constructionCheck, parent);
    if (w.exec() != QDialog::Accepted)
        return std::nullopt;
    // Name first, aptitude second: both are plain strings, so a swap would compile unnoticed and
    // fill the wrong rows in FetchProjectManager.
    return std::pair{w.ChosenManager(), w.ChosenAptitude()};
}

} // namespace ruvo
