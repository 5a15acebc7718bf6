#pragma once
// The other-specialty page: rows of the project's QTZYXM list, each a PDF kept in the working
// folder under a GUID name. Importing copies a PDF in; the 内容 cell carries a button that shows the
// row's PDF and one that deletes the row with its file.

#include <QObject>
#include <QRect>
#include <QStyledItemDelegate>
#include <functional>

namespace ruvo {

class IShellDialogs;
class IUserInteraction;
class TDataControl;
class TProjectSession;

class TOtherSpecialtyPage : public QObject {
    Q_OBJECT
public:
    TOtherSpecialtyPage(TDataControl& grid, TProjectSession& session, IUserInteraction& ui,
                        std::function<IShellDialogs&()> dialogs, QObject* parent = nullptr);

    // "导入其他专业组价明细": bidding role only. True when a row was added.
    bool ImportOtherSpecialtyPdf();
    // The first button of the 内容 cell: the row's PDF in the PDF window.
    void ShowPdf(int row);
    // The second button: after confirmation the row goes when its file could be deleted. True then.
    bool DeleteItem(int row);
    // The two buttons' places inside a 内容 cell of `cell` (view, delete).
    static std::pair<QRect, QRect> ButtonRects(const QRect& cell);
    int ContentColumn() const;

private:
    QString FileOf(int row) const;
    TDataControl& grid_;
    TProjectSession& session_;
    IUserInteraction& ui_;
    std::function<IShellDialogs&()> dialogs_;
};

// Paints the two buttons into the 内容 cells and runs them on a click.
class TOtherSpecialtyDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    TOtherSpecialtyDelegate(TOtherSpecialtyPage& page, QObject* parent = nullptr);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    TOtherSpecialtyPage& page_;
};

} // namespace ruvo
