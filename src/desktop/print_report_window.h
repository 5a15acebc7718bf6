#pragma once
// The print window "批量打印设置": the report templates of the tender and bid folders beside a tree of
// the project's single projects; previews the selected report, prints the checked ones. Created
// hidden, it runs one report of the main window's report menu.

#include "report_factory.h"

#include <QDialog>
#include <QStringList>

#include <functional>

class QFrame;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QWidget;

namespace ruvo {

class IUserInteraction;
class TProjectSession;

class TPrintReport : public QDialog {
    Q_OBJECT
public:
    // `generated`: the tender or bid files generated since the program started. The current single
    // project is the session's.
    TPrintReport(TProjectSession& session, int generated, IReportWindows& windows, IUserInteraction& ui,
                 QWidget* parent = nullptr);
    ~TPrintReport() override;

    // One report by name in a mode (0 preview, 1 print, 2 PDF preview, 3 PDF print).
    void RunTenderReport(const QString& name, TReportMode mode, int listIndex);
    void RunBidReport(const QString& name, TReportMode mode, int listIndex);
    // The compliance-check report of "检查报表/符合性检查报表.fr3"; nothing when it is missing.
    void PreviewCheckReport();
    // Builds 我的工程/OtherPrj.PDF; mode 1 shows it, 2 shows it for printing, 3 only builds it.
    bool MergeOtherSpecialtyPdf(int mode);

    // Commands of the window.
    void btnPreviewClick();
    void btnPrintClick();
    void SelectAllClick();
    void SelectNonClick();
    void N3Click();
    void PrintColorMouseUp();

    // The lists as they are filled now, and the full lists of both folders.
    const QStringList& TenderReports() const { return tenderAll_; }
    const QStringList& BidReports() const { return bidAll_; }
    int CurrentIndex() const { return current_; }
    // The colour dialog; tests answer it. An invalid colour is a cancelled dialog.
    std::function<QColor(const QColor& current)> chooseColor;

    QTreeWidget* VirTree = nullptr;
    QTabWidget* cxpgcntrl1 = nullptr;
    QWidget* cxtbshtZBReport = nullptr;
    QWidget* cxtbshtTBReport = nullptr;
    QListWidget* CheckListBox1 = nullptr;
    QListWidget* CheckListBox2 = nullptr;
    QMenu* RightMenu = nullptr;
    QAction* N1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N3 = nullptr;
    QFrame* PrintColor = nullptr;
    QPushButton* btnPreView = nullptr;
    QPushButton* btnPrint = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void VirTreeFocusChanged(QTreeWidgetItem* node);
    void PaintNodes();
    void Refill(QListWidget* list, const QStringList& names);
    // The list the pop-up menu and printing act on: the tender list while its tab is shown and active.
    QListWidget* ActiveList() const;
    bool TenderTabActive() const;
    void RunOne(const QString& name, TReportMode mode, int listIndex, bool bid);
    TReportRunOptions Options(bool bid);
    void SetSwatch(const QColor& color);

    TProjectSession& session_;
    int generated_;
    IReportWindows& windows_;
    IUserInteraction& ui_;
    int current_ = -1;
    QStringList tenderAll_;
    QStringList bidAll_;
    TPdfOutput* pdfOutput_ = nullptr; // the numbered files of the preview under way
    bool printAsked_ = false;
    bool printCancelled_ = false;
    bool updatingTree_ = false;
};

} // namespace ruvo
