/*
 * Keeps a list of PDF attachments in step with files in the session's working folder. An import
 * copies the chosen file in under a fresh GUID name and then adds a row holding that name; a
 * deletion removes the file first and the row after it. Both push pending grid edits into the list
 * before changing it and show the list again afterwards. The delegate draws two buttons inside the
 * content cell and turns mouse releases on them into calls to the page, with ButtonRects giving
 * the same geometry to drawing and hit testing.
 */
#include "other_specialty_page.h"

#include "data_control.h"
#include "guid.h"
#include "project_session.h"
#include "shell_dialogs.h"
#include "user_interaction.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>

namespace ruvo {
namespace {

// The caption must name a field of the grid's row type, because the lookup result is dereferenced
// without a test.
const FieldDef& FieldOf(const TDataControl& grid, const char* caption) {
    return *grid.Type().Field(std::string_view(caption));
}

} // namespace

TOtherSpecialtyPage::TOtherSpecialtyPage(TDataControl& grid, TProjectSession& session, IUserInteraction& ui,
                                         std::function<IShellDialogs&()> dialogs, QObject* parent)
    : QObject(parent), grid_(grid), session_(session), ui_(ui), dialogs_(std::move(dialogs)) {}

// Gives -1 when the field's slot lies beyond the grid's columns; no valid index has that column,
// so the delegate then paints and handles the cells in the ordinary way.
int TOtherSpecialtyPage::ContentColumn() const {
    const int c = grid_.Slot(FieldOf(grid_, "内容"));
    return c < grid_.columnCount() ? c : -1;
}

QString TOtherSpecialtyPage::FileOf(int row) const {
    const TDataItem* rec = grid_.Record(row);
    return rec ? rec->Text(FieldOf(grid_, "文件名")).trimmed() : QString();
}

bool TOtherSpecialtyPage::ImportOtherSpecialtyPdf() {
    if (session_.Context().isTender || !grid_.List())
        return false;
    const QString path = dialogs_().OpenFile(QString(), QString(), QStringLiteral("PDF文件(*.pdf)|*.pdf"));
    if (path.isEmpty())
        return false;
    if (!QFileInfo(path).isFile()) {
        ui_.ShowInfo(QStringLiteral("文件不存在,不能导入!"), QStringLiteral("提示"));
        return false;
    }
    const QString work = session_.WorkingFolder();
    QDir().mkpath(work);
    // The new GUID keeps two imports of the same PDF apart. QFile::copy refuses to overwrite, and
    // the folder string is joined directly, so it has to end with a separator.
    const QString stored = GuidToString(NewGuid()) + QStringLiteral(".PDF");
    if (!QFile::copy(path, work + stored)) {
        ui_.ShowInfo(QStringLiteral("导入失败!"));
        return false;
    }
    // Edits still in the grid go into the list first; the list is then shown again with the new row.
    grid_.GridToList();
    TDataList& list = *grid_.List();
    TDataItem& row = *list.Items(list.Add());
    row.SetFlagLock(2);
    // Drops the last four characters, the extension: "plan.pdf" is listed as "plan".
    row.SetText(FieldOf(grid_, "名称"), QFileInfo(path).fileName().chopped(4));
    row.SetText(FieldOf(grid_, "内容"), QString());
    row.SetText(FieldOf(grid_, "文件名"), stored);
    grid_.ListToGrid();
    ui_.ShowInfo(QStringLiteral("导入成功!"));
    return true;
}

void TOtherSpecialtyPage::ShowPdf(int row) {
    const QString name = FileOf(row);
    const QString path = session_.WorkingFolder() + name;
    if (name.isEmpty() || !QFileInfo(path).isFile()) {
        ui_.ShowInfo(QStringLiteral("PDF文件不存在，无法浏览！"));
        return;
    }
    dialogs_().ShowPdf(path);
}

bool TOtherSpecialtyPage::DeleteItem(int row) {
    const TDataItem* rec = grid_.Record(row);
    if (!rec || !grid_.List())
        return false;
    // The caption is copied out before the question is shown, so the prompt does not depend on the
    // record afterwards.
    const QString caption = rec->Text(FieldOf(grid_, "名称"));
    if (ui_.AskOkCancel(QStringLiteral("您确认要删除 [%1] 吗？").arg(caption)) != TButton::Ok)
        return false;
    const QString name = FileOf(row);
    const QString path = session_.WorkingFolder() + name;
    // The row goes only with its file: a row whose file is missing stays.
    if (name.isEmpty() || !QFileInfo(path).isFile() || !QFile::remove(path))
        return false;
    grid_.GridToList();
    grid_.List()->Delete(row);
    grid_.ListToGrid();
    return true;
}

// Each button takes at most 44 pixels and at most half the cell. In a cell 200 wide starting at x
// = 0, delete covers 156 to 198 and view 112 to 154; in one 60 wide, w is 30 and they cover 30 to
// 58 and 0 to 28.
std::pair<QRect, QRect> TOtherSpecialtyPage::ButtonRects(const QRect& cell) {
    const int w = std::min(44, cell.width() / 2);
    const QRect del(cell.right() - w + 1, cell.top() + 1, w - 1, cell.height() - 2);
    const QRect view(del.left() - w, cell.top() + 1, w - 1, cell.height() - 2);
    return {view, del};
}

TOtherSpecialtyDelegate::TOtherSpecialtyDelegate(TOtherSpecialtyPage& page, QObject* parent)
    : QStyledItemDelegate(parent), page_(page) {}

void TOtherSpecialtyDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    if (index.column() != page_.ContentColumn()) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const auto [view, del] = TOtherSpecialtyPage::ButtonRects(option.rect);
    QStyleOptionViewItem text = option;
    // The text ends short of the first button, so a long value is not drawn beneath the buttons.
    text.rect.setRight(view.left() - 2);
    QStyledItemDelegate::paint(painter, text, index);
    QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    for (auto [rect, caption] : {std::pair{view, "浏览"}, std::pair{del, "删除"}}) {
        QStyleOptionButton b;
        b.rect = rect;
        b.text = QString::fromUtf8(caption);
        b.state = QStyle::State_Enabled | QStyle::State_Raised;
        style->drawControl(QStyle::CE_PushButton, &b, painter, option.widget);
    }
}

bool TOtherSpecialtyDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) {
    if (index.column() == page_.ContentColumn() && event->type() == QEvent::MouseButtonRelease) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        const auto [view, del] = TOtherSpecialtyPage::ButtonRects(option.rect);
        if (view.contains(at)) {
            page_.ShowPdf(index.row());
            return true;
        }
        if (del.contains(at)) {
            page_.DeleteItem(index.row());
            // Reporting the event as handled also keeps the index away from the base class, since
            // a deletion has just changed the rows it pointed into.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

} // namespace ruvo
