#include "print_report_window.h"

#include "bid_document.h"
#include "data_control.h"
#include "error.h"
#include "project_session.h"
#include "user_interaction.h"

#include <QColorDialog>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace ruvo {
namespace {

constexpr int kKindRole = Qt::UserRole + 1; // "ROOT" on the project node
constexpr int kIndexRole = Qt::UserRole + 2; // the single project's index

// The run's windows, noting whether the user cancelled the print dialog.
class TPrintTracking : public IReportWindows {
public:
    TPrintTracking(IReportWindows& inner, bool& asked, bool& cancelled)
        : inner_(inner), asked_(asked), cancelled_(cancelled) {}
    void Preview(TReportBase& report) override { inner_.Preview(report); }
    void Design(TReportBase& report, const TReportMaker& remake) override { inner_.Design(report, remake); }
    void ShowPdf(const QString& pdfPath) override { inner_.ShowPdf(pdfPath); }
    bool Print(const TLaidOutReport& report, bool askPrinter) override {
        const bool printed = inner_.Print(report, askPrinter);
        if (askPrinter) {
            asked_ = true;
            if (!printed)
                cancelled_ = true;
        }
        return printed;
    }

private:
    IReportWindows& inner_;
    bool& asked_;
    bool& cancelled_;
};

} // namespace

TPrintReport::TPrintReport(TProjectSession& session, int generated, IReportWindows& windows, IUserInteraction& ui,
                           QWidget* parent)
    : QDialog(parent), session_(session), generated_(generated), windows_(windows), ui_(ui),
      current_(session.IsOpen() ? session.CurrentIndex() : -1) {
    setObjectName(QStringLiteral("PrintReport"));
    setWindowTitle(QStringLiteral("批量打印设置"));
    QFont font(QStringLiteral("宋体"));
    setFont(font);
    setFixedSize(545, 373);

    // Top: the caption.
    auto* pnl2 = new QFrame(this);
    pnl2->setObjectName(QStringLiteral("pnl2"));
    auto* caption = new QLabel(QStringLiteral("选择要打印的报表："), pnl2);
    caption->setObjectName(QStringLiteral("cxlblCaption"));
    auto* top = new QHBoxLayout(pnl2);
    top->setContentsMargins(6, 4, 6, 2);
    top->addWidget(caption);

    // Left: the project and its single projects; right: the two lists.
    VirTree = new QTreeWidget(this);
    VirTree->setObjectName(QStringLiteral("VirTree"));
    VirTree->setHeaderHidden(true);
    VirTree->setColumnCount(1);
    VirTree->viewport()->installEventFilter(this);
    // The focused node shows in its own blue, on a light selection.
    QPalette treeColours = VirTree->palette();
    treeColours.setColor(QPalette::Highlight, QColor(0xdd, 0xe8, 0xf8));
    treeColours.setColor(QPalette::HighlightedText, Qt::blue);
    VirTree->setPalette(treeColours);
    cxpgcntrl1 = new QTabWidget(this);
    cxpgcntrl1->setObjectName(QStringLiteral("cxpgcntrl1"));
    auto makeList = [this](const char* name) {
        auto* list = new QListWidget(this);
        list->setObjectName(QString::fromLatin1(name));
        QFont f(QStringLiteral("宋体"));
        f.setPointSize(10);
        list->setFont(f);
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QListWidget::customContextMenuRequested, this,
                [this, list](const QPoint& at) { RightMenu->popup(list->viewport()->mapToGlobal(at)); });
        return list;
    };
    CheckListBox1 = makeList("CheckListBox1");
    CheckListBox2 = makeList("CheckListBox2");
    cxtbshtZBReport = CheckListBox1;
    cxtbshtTBReport = CheckListBox2;
    cxpgcntrl1->addTab(CheckListBox1, QStringLiteral("招标报表"));
    cxpgcntrl1->addTab(CheckListBox2, QStringLiteral("投标报表"));
    auto* splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(VirTree);
    splitter->addWidget(cxpgcntrl1);
    splitter->setSizes({190, 355});

    RightMenu = new QMenu(this);
    RightMenu->setObjectName(QStringLiteral("RightMenu"));
    N1 = RightMenu->addAction(QStringLiteral("全部选中(&X)"), this, &TPrintReport::SelectAllClick);
    N1->setObjectName(QStringLiteral("N1"));
    N2 = RightMenu->addAction(QStringLiteral("全部不选(&Y)"), this, &TPrintReport::SelectNonClick);
    N2->setObjectName(QStringLiteral("N2"));
    N3 = RightMenu->addAction(QStringLiteral("反转选中(&Z)"), this, &TPrintReport::N3Click);
    N3->setObjectName(QStringLiteral("N3"));

    // Bottom: the watermark colour and the commands.
    auto* pnl1 = new QFrame(this);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    auto* lbl1 = new QLabel(QStringLiteral("水印\n颜色"), pnl1);
    lbl1->setObjectName(QStringLiteral("lbl1"));
    PrintColor = new QFrame(pnl1);
    PrintColor->setObjectName(QStringLiteral("PrintColor"));
    PrintColor->setFixedSize(36, 28);
    PrintColor->setFrameShape(QFrame::Box);
    PrintColor->setAutoFillBackground(true);
    PrintColor->setCursor(Qt::PointingHandCursor);
    PrintColor->setToolTip(QStringLiteral("单击选择水印颜色"));
    PrintColor->installEventFilter(this);
    btnPreView = new QPushButton(QStringLiteral("报表预览"), pnl1);
    btnPreView->setObjectName(QStringLiteral("btnPreView"));
    btnPrint = new QPushButton(QStringLiteral("打印"), pnl1);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnCancel = new QPushButton(QStringLiteral("退出"), pnl1);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* bottom = new QHBoxLayout(pnl1);
    bottom->setContentsMargins(6, 4, 6, 6);
    bottom->addWidget(lbl1);
    bottom->addWidget(PrintColor);
    bottom->addStretch(1);
    bottom->addWidget(btnPreView);
    bottom->addWidget(btnPrint);
    bottom->addWidget(btnCancel);
    connect(btnPreView, &QPushButton::clicked, this, &TPrintReport::btnPreviewClick);
    connect(btnPrint, &QPushButton::clicked, this, &TPrintReport::btnPrintClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnl2);
    layout->addWidget(splitter, 1);
    layout->addWidget(pnl1);

    SetSwatch(ProgramWatermarkColor());
    FormCreate();
}

TPrintReport::~TPrintReport() = default;

void TPrintReport::FormCreate() {
    const TSwitches& sw = session_.Context().switches;
    const bool tender = session_.Context().isTender;
    btnPrint->setVisible(sw.CanPrintReport);

    cxpgcntrl1->setTabVisible(0, tender);
    cxpgcntrl1->setCurrentIndex(tender ? 0 : 1);

    TBidDocumentContext ctx;
    ctx.programFolder = session_.Context().programFolder;
    ctx.project = session_.IsOpen() ? &session_.ProjectData() : nullptr;
    const TBidDocument catalogue(ctx);
    if (tender) {
        tenderAll_ = catalogue.TenderReports();
        Refill(CheckListBox1, tenderAll_);
        connect(CheckListBox1, &QListWidget::itemDoubleClicked, this,
                [this](QListWidgetItem* item) { RunTenderReport(item->text(), TReportMode::Preview, -1); });
    }
    bidAll_ = catalogue.BidReports();
    Refill(CheckListBox2, bidAll_);
    connect(CheckListBox2, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { RunBidReport(item->text(), TReportMode::Preview, -1); });

    updatingTree_ = true;
    auto* root = new QTreeWidgetItem(VirTree, {session_.IsOpen() ? session_.GetProjectName() : QString()});
    root->setData(0, kKindRole, QStringLiteral("ROOT"));
    root->setData(0, kIndexRole, -1);
    root->setSizeHint(0, QSize(0, 26));
    QTreeWidgetItem* focused = root;
    if (session_.IsOpen()) {
        TSPrjList& sprjs = session_.SingleProjects();
        for (std::size_t i = 0; i < sprjs.size(); ++i) {
            auto* node = new QTreeWidgetItem(root, {sprjs[i]->Name()});
            node->setData(0, kIndexRole, int(i));
            node->setSizeHint(0, QSize(0, 26));
            if (int(i) == current_)
                focused = node;
        }
    }
    VirTree->expandAll();
    updatingTree_ = false;
    connect(VirTree, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* node) { VirTreeFocusChanged(node); });
    VirTree->setCurrentItem(focused);
    if (focused == root)
        VirTreeFocusChanged(root); // an index outside the list: the root's lists
}

void TPrintReport::VirTreeFocusChanged(QTreeWidgetItem* node) {
    if (updatingTree_)
        return;
    const bool tender = session_.Context().isTender;
    if (!node) {
        // The focus was cleared: in the bidding role the other-specialty item alone.
        if (!tender)
            Refill(CheckListBox2, NodeReports(bidAll_, TReportNode::NoFocus, true));
    } else if (node->data(0, kKindRole).toString() == u"ROOT") {
        Refill(CheckListBox2, NodeReports(bidAll_, TReportNode::Root, true));
        if (tender)
            Refill(CheckListBox1, NodeReports(tenderAll_, TReportNode::Root, false));
    } else {
        current_ = node->data(0, kIndexRole).toInt();
        Refill(CheckListBox2, NodeReports(bidAll_, TReportNode::SingleProject, true));
        if (tender)
            Refill(CheckListBox1, NodeReports(tenderAll_, TReportNode::SingleProject, false));
    }
    PaintNodes();
}

void TPrintReport::PaintNodes() {
    QTreeWidgetItem* focused = VirTree->currentItem();
    for (QTreeWidgetItemIterator it(VirTree); *it; ++it) {
        QTreeWidgetItem* node = *it;
        QFont f = VirTree->font();
        const bool isFocused = node == focused;
        f.setBold(isFocused || node->data(0, kKindRole).toString() == u"ROOT");
        f.setPointSize(isFocused ? 13 : 11);
        node->setFont(0, f);
        node->setForeground(0, isFocused ? QBrush(Qt::blue) : QBrush(Qt::black));
    }
}

void TPrintReport::Refill(QListWidget* list, const QStringList& names) {
    list->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Checked);
    }
}

bool TPrintReport::eventFilter(QObject* watched, QEvent* event) {
    if (watched == VirTree->viewport() && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            // A right click focuses the node under the mouse, or clears the focus on empty space.
            QTreeWidgetItem* node = VirTree->itemAt(mouse->position().toPoint());
            VirTree->setCurrentItem(node);
            if (!node)
                VirTree->clearSelection();
            return true;
        }
    }
    if (watched == PrintColor && event->type() == QEvent::MouseButtonRelease) {
        PrintColorMouseUp();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

bool TPrintReport::TenderTabActive() const {
    return cxpgcntrl1->isTabVisible(0) && cxpgcntrl1->currentIndex() == 0;
}

QListWidget* TPrintReport::ActiveList() const { return TenderTabActive() ? CheckListBox1 : CheckListBox2; }

void TPrintReport::SelectAllClick() {
    QListWidget* list = ActiveList();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

void TPrintReport::SelectNonClick() {
    QListWidget* list = ActiveList();
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Unchecked);
}

void TPrintReport::N3Click() {
    QListWidget* list = ActiveList();
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
}

void TPrintReport::SetSwatch(const QColor& color) {
    QPalette p = PrintColor->palette();
    p.setColor(QPalette::Window, color);
    PrintColor->setPalette(p);
}

void TPrintReport::PrintColorMouseUp() {
    const QColor now = ProgramWatermarkColor();
    const QColor chosen = chooseColor ? chooseColor(now)
                                      : QColorDialog::getColor(now, this, QStringLiteral("水印颜色"));
    if (!chosen.isValid())
        return;
    SetProgramWatermarkColor(chosen);
    SetSwatch(chosen);
}

TReportRunOptions TPrintReport::Options(bool bid) {
    const TSessionContext& c = session_.Context();
    TReportRunOptions o;
    o.ui = &ui_;
    o.windows = &windows_;
    o.pdfOutput = pdfOutput_;
    o.customisation = TDataControl::Customisation() || c.customisation;
    o.previewAsPdf = c.switches.BZSM;
    o.role = bid ? TReportRole::Bid : TReportRole::Tender;
    o.watermarkColor = ProgramWatermarkColor();
    o.projectWindow = &session_;
    o.isTender = c.isTender;
    o.groupUnitAnalyses = c.switches.GroupUnitAnalyses;
    return o;
}

void TPrintReport::RunOne(const QString& name, TReportMode mode, int listIndex, bool bid) {
    if (!session_.IsOpen())
        return;
    if (bid && name == kOtherSpecialtyReport) {
        if (mode == TReportMode::Preview || mode == TReportMode::PdfPreview)
            MergeOtherSpecialtyPdf(1);
        else if (mode == TReportMode::Print)
            MergeOtherSpecialtyPdf(2);
        return;
    }
    const QString path = session_.Context().programFolder + (bid ? QStringLiteral("投标报表/") : QStringLiteral("招标报表/")) +
                         name + QStringLiteral(".fr3");
    TSPrjList& sprjs = session_.SingleProjects();
    const bool inList = current_ >= 0 && std::size_t(current_) < sprjs.size();
    TRVDataBase* tables = inList ? &sprjs[std::size_t(current_)]->DataBase() : nullptr;
    const QString section = inList ? sprjs[std::size_t(current_)]->Name() : QString();
    TReportRunOptions o = Options(bid);
    TPrintTracking tracking(windows_, printAsked_, printCancelled_);
    o.windows = &tracking;
    try {
        const QString token = ReadReportToken(path);
        if (!token.isEmpty())
            RunReport(&session_, tables, &session_.ProjectData(), token, path, listIndex, mode, section, o);
        else
            RunBuiltInReport(tables, &session_.ProjectData(), path, listIndex, mode, section, o);
    } catch (const std::exception& e) {
        ui_.ShowInfo(QString::fromUtf8(e.what()), QStringLiteral("提示"));
    }
}

void TPrintReport::RunTenderReport(const QString& name, TReportMode mode, int listIndex) {
    RunOne(name, mode, listIndex, false);
}

void TPrintReport::RunBidReport(const QString& name, TReportMode mode, int listIndex) {
    RunOne(name, mode, listIndex, true);
}

void TPrintReport::PreviewCheckReport() {
    if (!session_.IsOpen())
        return;
    const QString path = session_.Context().programFolder + QStringLiteral("检查报表/符合性检查报表.fr3");
    if (!QFileInfo::exists(path))
        return;
    TSPrjList& sprjs = session_.SingleProjects();
    const bool inList = current_ >= 0 && std::size_t(current_) < sprjs.size();
    TRVDataBase* tables = inList ? &sprjs[std::size_t(current_)]->DataBase() : nullptr;
    const QString section = inList ? sprjs[std::size_t(current_)]->Name() : QString();
    const TReportRunOptions o = Options(false);
    const TReportMaker make = [&] { return CreateCheckReport(path, tables, &session_.ProjectData(), section, o); };
    try {
        std::unique_ptr<TReportBase> report = make();
        if (o.customisation)
            windows_.Design(*report, make);
        else
            windows_.Preview(*report);
    } catch (const std::exception& e) {
        ui_.ShowInfo(QString::fromUtf8(e.what()), QStringLiteral("提示"));
    }
}

bool TPrintReport::MergeOtherSpecialtyPdf(int mode) {
    if (!session_.IsOpen())
        return false;
    TBidDocumentContext ctx = session_.DocumentContext();
    ctx.ui = &ui_;
    ctx.windows = &windows_;
    ctx.watermarkColor = ProgramWatermarkColor();
    return TBidDocument(ctx).MergeOtherSpecialtyPdf(mode);
}

void TPrintReport::btnPreviewClick() {
    const bool bid = !session_.Context().isTender || !TenderTabActive();
    QListWidget* list = bid ? CheckListBox2 : CheckListBox1;
    QListWidgetItem* item = list->currentItem();
    if (!item) {
        ui_.ShowInfo(QStringLiteral("请选择需要预览的报表"), QStringLiteral("提示"));
        return;
    }
    const TReportMode mode = session_.Context().switches.ShowReportPDF ? TReportMode::PdfPreview : TReportMode::Preview;
    // A fresh run: its numbered files start at 1 and go with it.
    TPdfOutput run;
    pdfOutput_ = &run;
    btnPreView->setEnabled(false);
    RunOne(item->text(), mode, -1, bid);
    btnPreView->setEnabled(true);
    pdfOutput_ = nullptr;
}

void TPrintReport::btnPrintClick() {
    const bool tender = session_.Context().isTender;
    if (!tender && generated_ == 0) {
        ui_.ShowWarning(QStringLiteral("请先生成投标标书再打印"), QStringLiteral("报表打印"));
        return;
    }
    QListWidget* list = ActiveList();
    QStringList checked;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->checkState() == Qt::Checked)
            checked << list->item(i)->text();
    if (checked.isEmpty()) {
        ui_.ShowInfo(QStringLiteral("当前没有报表被选中，请选择需要打印的报表！"), QStringLiteral("提示"));
        return;
    }
    const bool bid = list == CheckListBox2;
    btnPrint->setEnabled(false);
    printCancelled_ = false;
    printAsked_ = false;
    // The print dialog comes with the first report that prints (also when the first checked one
    // prints nothing); the others go to the printer chosen there.
    for (int i = 0; i < checked.size() && !printCancelled_; ++i)
        RunOne(checked[i], TReportMode::Print, printAsked_ ? std::max(i, 1) : 0, bid);
    btnPrint->setEnabled(true);
}

} // namespace ruvo
