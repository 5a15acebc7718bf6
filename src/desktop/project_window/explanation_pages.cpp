/*
 * Fills the explanation sheets of a project window: two rich text editors, kept as RTF in the
 * session, and three PDF sheets, kept as files in the projects folder. Install finds the sheets by
 * object name, builds the editors, loads the stored texts, wires the PDF buttons and then applies
 * the layout for the role and switches. Edited text stays in the editors until CommitTo writes it
 * to a session, while importing or clearing a PDF changes the file at once. A sheet the window
 * lacks leaves null pointers behind, which the later methods test for.
 */
#include "explanation_pages.h"

#include "error.h"
#include "log.h"
#include "pdf_control.h"
#include "rtf_document.h"
#include "shell_dialogs.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFontComboBox>
#include <QPushButton>
#include <QSaveFile>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolBar>
#include <QVBoxLayout>
#include <QWidget>
#include <array>

namespace ruvo {
namespace {

const QString kRtfFilter = QStringLiteral("*.rtf|*.rtf");

// The widgets of one editor sheet, owned by their Qt parents. Build fills them together, so a
// non-null edit means that the others are set too. The signal handlers keep references to this
// struct, so it must not move after Build.
struct EditorPage {
    QTextEdit* edit = nullptr;
    QToolBar* bar = nullptr;
    QAction* open = nullptr;
    QAction* save = nullptr;
    QAction* undo = nullptr;
    QAction* redo = nullptr;
    QAction* cut = nullptr;
    QAction* paste = nullptr;
    QAction* copy = nullptr;
    QAction* bold = nullptr;
    QAction* italic = nullptr;
    QAction* underline = nullptr;
    QAction* colour = nullptr;
    QAction* left = nullptr;
    QAction* centre = nullptr;
    QAction* right = nullptr;
    QFontComboBox* font = nullptr;
    QComboBox* size = nullptr;
};

// A fixed description of one PDF sheet, followed by the widgets that Install finds for it. Any of
// those may stay null when the window has no such sheet, button or panel.
struct PdfPage {
    const char* sheet;
    const char* file;
    bool tenderRole;         // the role whose 导入/清除 this is
    const char* wrongRole;   // message outside that role
    const char* logPrefix;
    bool plainMessages;      // 招标说明's messages end without "】…。"
    QWidget* sheetWidget = nullptr;
    QPushButton* import = nullptr;
    QPushButton* clear = nullptr;
    std::unique_ptr<TPDFControl> viewer;
};

// Four significant digits without trailing zeros: 10.5 gives "10.5" and 12.0 gives "12". The size
// list and the size shown for the selection both use it, so their texts agree.
QString PointSizeText(double size) { return QString::number(size, 'g', 4); }

// A log that cannot be written must not take the window down with it.
void Log(const QString& text) {
    try {
        WriteLog(text);
    } catch (const std::exception&) {
    }
}

} // namespace

struct TExplanationPages::Impl {
    QWidget* window = nullptr;
    TProjectSession* session = nullptr;
    IUserInteraction* ui = nullptr;
    EditorPage tender, bid;
    // The position of a row is its PdfSheet value, since Install casts the index to the enum and
    // the other methods index with it. Reordering the rows without the enum would tie buttons to
    // the wrong file.
    std::array<PdfPage, 3> pdfs{{
        {"CxTSZBDirections", "招标说明.pdf", true, "非招标状态不能导入招标说明", "CxTSZBDirectionsShow-", true, nullptr, nullptr, nullptr, {}},
        {"CxTSTBStatment", "投标说明.pdf", false, "非投标状态不能导入投标说明", "CxTSTBStatmentShow-", false, nullptr, nullptr, nullptr, {}},
        {"CXTSTBHFL", "投标函附录.pdf", false, "非投标状态不能导入投标函附录", "CXTSTBHFLShow-", false, nullptr, nullptr, nullptr, {}},
    }};
    std::function<IShellDialogs&()> dialogs;
    std::unique_ptr<TWindowDialogs> ownDialogs;
    ColourChooser chooseColour;
    QWidget* hiddenHolder = nullptr; // parent of what the role layout takes off the window
    bool readOnly = false;

    // A supplied callback takes precedence and is asked on each call. Otherwise the window's own
    // dialogs are created at first use and kept.
    IShellDialogs& Dialogs() {
        if (dialogs)
            return dialogs();
        if (!ownDialogs)
            ownDialogs = std::make_unique<TWindowDialogs>(window, *ui, QString(), QString());
        return *ownDialogs;
    }

    void Build(EditorPage& page, const char* sheetName);
    void FollowSelection(EditorPage& page);
    void OpenInto(EditorPage& page);
    void SaveFrom(EditorPage& page);
    void LoadInto(EditorPage& page, const QByteArray& bytes);
};

// Without the named sheet the page stays null and the editor is simply absent. Meant to run once
// per sheet, because a widget accepts only one layout and a second run would connect a second set
// of actions.
void TExplanationPages::Impl::Build(EditorPage& page, const char* sheetName) {
    const QString name = QString::fromLatin1(sheetName);
    auto* s = window->findChild<QWidget*>(name);
    if (!s)
        return;
    auto* l = new QVBoxLayout(s);
    l->setContentsMargins(2, 2, 2, 2);
    l->setSpacing(2);
    page.bar = new QToolBar(s);
    page.bar->setObjectName(name + QStringLiteral("Tools"));
    page.edit = new QTextEdit(s);
    page.edit->setObjectName(name + QStringLiteral("Editor"));
    page.edit->setAcceptRichText(true);
    QFont base(QStringLiteral("宋体"));
    base.setPointSizeF(10.5);
    // The fallback for text that carries no font of its own; FollowSelection reads family and size
    // from here in that case.
    page.edit->document()->setDefaultFont(base);
    l->addWidget(page.bar);
    l->addWidget(page.edit, 1);

    // Both editors use the same action names, such as "Open", so a lookup by name has to start
    // from the right tool bar, not from the window.
    auto action = [&](const char* objectName, const QString& text, bool checkable = false) {
        QAction* a = page.bar->addAction(text);
        a->setObjectName(QString::fromLatin1(objectName));
        a->setCheckable(checkable);
        a->setToolTip(text);
        return a;
    };
    QTextEdit* edit = page.edit;
    page.open = action("Open", QStringLiteral("打开"));
    page.save = action("Save", QStringLiteral("保存"));
    page.bar->addSeparator();
    page.undo = action("Undo", QStringLiteral("撤销"));
    page.redo = action("Redo", QStringLiteral("重做"));
    page.bar->addSeparator();
    page.cut = action("Cut", QStringLiteral("剪切"));
    page.paste = action("Paste", QStringLiteral("粘贴"));
    page.copy = action("Copy", QStringLiteral("复制"));
    page.bar->addSeparator();
    page.bold = action("Bold", QStringLiteral("粗体"), true);
    page.italic = action("Italic", QStringLiteral("斜体"), true);
    page.underline = action("Underline", QStringLiteral("下划线"), true);
    page.font = new QFontComboBox(page.bar);
    page.font->setObjectName(QStringLiteral("FontName"));
    page.font->setWritingSystem(QFontDatabase::SimplifiedChinese);
    page.bar->addWidget(page.font);
    page.size = new QComboBox(page.bar);
    page.size->setObjectName(QStringLiteral("FontSize"));
    // Editable so that a size outside the list can be typed, and so that FollowSelection can show
    // one.
    page.size->setEditable(true);
    for (double pt : {8.0, 9.0, 10.0, 10.5, 11.0, 12.0, 14.0, 16.0, 18.0, 20.0, 22.0, 24.0, 26.0, 28.0, 36.0, 48.0, 72.0})
        page.size->addItem(PointSizeText(pt));
    page.bar->addWidget(page.size);
    page.colour = action("Colour", QStringLiteral("颜色"));
    page.bar->addSeparator();
    page.left = action("AlignLeft", QStringLiteral("左对齐"), true);
    page.centre = action("AlignCenter", QStringLiteral("居中"), true);
    page.right = action("AlignRight", QStringLiteral("右对齐"), true);

    // The page is captured by reference; this holds because tender and bid are members of the
    // heap-allocated Impl.
    QObject::connect(page.open, &QAction::triggered, window, [this, &page] { OpenInto(page); });
    QObject::connect(page.save, &QAction::triggered, window, [this, &page] { SaveFrom(page); });
    QObject::connect(page.undo, &QAction::triggered, edit, &QTextEdit::undo);
    QObject::connect(page.redo, &QAction::triggered, edit, &QTextEdit::redo);
    QObject::connect(page.cut, &QAction::triggered, edit, &QTextEdit::cut);
    QObject::connect(page.paste, &QAction::triggered, edit, &QTextEdit::paste);
    QObject::connect(page.copy, &QAction::triggered, edit, &QTextEdit::copy);
    // Merging changes just the properties set in the given format, so making text bold keeps its
    // colour and size. Focus goes back to the editor because the combo boxes take it away.
    auto merge = [edit](const QTextCharFormat& f) {
        edit->mergeCurrentCharFormat(f);
        edit->setFocus();
    };
    // The triggered signal comes from a user's click and not from setChecked, so FollowSelection
    // can update the buttons without formatting the text again.
    QObject::connect(page.bold, &QAction::triggered, edit, [merge](bool on) {
        QTextCharFormat f;
        f.setFontWeight(on ? QFont::Bold : QFont::Normal);
        merge(f);
    });
    QObject::connect(page.italic, &QAction::triggered, edit, [merge](bool on) {
        QTextCharFormat f;
        f.setFontItalic(on);
        merge(f);
    });
    QObject::connect(page.underline, &QAction::triggered, edit, [merge](bool on) {
        QTextCharFormat f;
        f.setFontUnderline(on);
        merge(f);
    });
    // Emitted when the user picks or enters a family, not when setEditText changes the box.
    QObject::connect(page.font, &QFontComboBox::textActivated, edit, [merge](const QString& family) {
        QTextCharFormat f;
        f.setFontFamilies(QStringList{family});
        merge(f);
    });
    QObject::connect(page.size, &QComboBox::textActivated, edit, [merge](const QString& text) {
        bool ok = false;
        const double pt = text.toDouble(&ok);
        // Typed text may be anything: "abc" fails to convert, and 0 or 2000 falls outside the
        // range. The text then keeps its size.
        if (!ok || pt <= 0 || pt > 1638)
            return;
        QTextCharFormat f;
        f.setFontPointSize(pt);
        merge(f);
    });
    QObject::connect(page.colour, &QAction::triggered, edit, [this, merge, edit] {
        const QColor current = edit->textColor();
        // An empty result means the choice was cancelled. QColorDialog reports that as an invalid
        // colour, which is turned into the same empty result.
        const std::optional<QColor> chosen =
            chooseColour ? chooseColour(current) : [&]() -> std::optional<QColor> {
                const QColor c = QColorDialog::getColor(current, window);
                return c.isValid() ? std::optional<QColor>(c) : std::nullopt;
            }();
        if (!chosen)
            return;
        QTextCharFormat f;
        f.setForeground(*chosen);
        merge(f);
    });
    // A click toggles a checkable action even if its alignment is already in force: clicking left
    // on a left-aligned paragraph unchecks the button. FollowSelection sets all three again from
    // the paragraph itself.
    auto align = [this, &page, edit](Qt::Alignment a) {
        edit->setAlignment(a);
        FollowSelection(page);
    };
    // AlignAbsolute keeps left and right from being swapped in right-to-left paragraphs.
    QObject::connect(page.left, &QAction::triggered, edit, [align] { align(Qt::AlignLeft | Qt::AlignAbsolute); });
    QObject::connect(page.centre, &QAction::triggered, edit, [align] { align(Qt::AlignHCenter); });
    QObject::connect(page.right, &QAction::triggered, edit, [align] { align(Qt::AlignRight | Qt::AlignAbsolute); });
    // The tool bar shows the style at the selection after each change of it.
    QObject::connect(edit, &QTextEdit::currentCharFormatChanged, window, [this, &page] { FollowSelection(page); });
    // Needed beside the format signal: moving between two paragraphs of the same character style
    // but different alignment changes no character format.
    QObject::connect(edit, &QTextEdit::cursorPositionChanged, window, [this, &page] { FollowSelection(page); });
    QObject::connect(edit, &QTextEdit::undoAvailable, page.undo, &QAction::setEnabled);
    QObject::connect(edit, &QTextEdit::redoAvailable, page.redo, &QAction::setEnabled);
    // The availability signals report changes only, so the starting state is set by hand.
    page.undo->setEnabled(false);
    page.redo->setEnabled(false);
    FollowSelection(page);
}

// Copies the style at the cursor into the tool bar, never the other way round. Does nothing for a
// page that was not built.
void TExplanationPages::Impl::FollowSelection(EditorPage& page) {
    if (!page.edit)
        return;
    const QTextCharFormat f = page.edit->currentCharFormat();
    // Weights above Medium count as bold, so DemiBold text checks the button too.
    page.bold->setChecked(f.fontWeight() > QFont::Medium);
    page.italic->setChecked(f.fontItalic());
    page.underline->setChecked(f.fontUnderline());
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? page.edit->document()->defaultFont().family() : families.front();
    // A size of 0 means the format sets none, and the document's default applies.
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : page.edit->document()->defaultFont().pointSizeF();
    {
        // Blocked so that showing the style does not look like a choice made by the user.
        const QSignalBlocker b1(page.font);
        const QSignalBlocker b2(page.size);
        page.font->setEditText(family);
        page.font->setCurrentFont(QFont(family));
        // Set again because setCurrentFont may put another entry's name in the box; a family that
        // is not installed still appears under the name the text uses.
        page.font->setEditText(family);
        page.size->setEditText(PointSizeText(size));
    }
    const Qt::Alignment a = page.edit->alignment() & Qt::AlignHorizontal_Mask;
    const bool centre = a & Qt::AlignHCenter;
    const bool right = !centre && (a & (Qt::AlignRight | Qt::AlignTrailing));
    const bool justify = a & Qt::AlignJustify;
    // Left is what remains when nothing else applies. Justified text checks none of the three
    // buttons, as there is none for it.
    page.left->setChecked(!centre && !right && !justify);
    page.centre->setChecked(centre);
    page.right->setChecked(right);
}

// Shared by the session texts and the files. The style is shown explicitly at the end, since a
// cursor already at the start need not signal a move.
void TExplanationPages::Impl::LoadInto(EditorPage& page, const QByteArray& bytes) {
    if (!page.edit)
        return;
    TRtfDocument::Load(bytes, *page.edit->document());
    page.edit->moveCursor(QTextCursor::Start);
    FollowSelection(page);
}

// A cancelled dialog or a path that is no file ends quietly; a file that cannot be opened or is
// too large is reported.
void TExplanationPages::Impl::OpenInto(EditorPage& page) {
    const QString path = Dialogs().OpenFile(QStringLiteral("请选择要打开的文件..."), QString(), kRtfFilter);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QFile f(path);
    // The size is tested before readAll, so an oversized file is never taken into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > TRtfDocument::kMaxInput) {
        ui->ShowInfo(QStringLiteral("无法读取文件“%1”").arg(path), QStringLiteral("提示"));
        return;
    }
    LoadInto(page, f.readAll());
}

void TExplanationPages::Impl::SaveFrom(EditorPage& page) {
    const QString path =
        Dialogs().SaveFile(QStringLiteral("请选择要保存的文件..."), QString(), kRtfFilter, QString());
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target on commit. If a step fails, the
    // chain stops before the commit and an existing file keeps its old contents.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(TRtfDocument::Save(*page.edit->document())) < 0 || !f.commit())
        ui->ShowInfo(QStringLiteral("无法写入文件“%1”").arg(path), QStringLiteral("提示"));
}

// Only stores the references, so window, session and ui must outlive this object; the widgets are
// touched first in Install. As a child of the window it is deleted with it.
TExplanationPages::TExplanationPages(QWidget& window, TProjectSession& session, IUserInteraction& ui)
    : QObject(&window), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("explanationPages"));
    d->window = &window;
    d->session = &session;
    d->ui = &ui;
}

// Defined here, where Impl is complete, as the unique_ptr needs for deleting it.
TExplanationPages::~TExplanationPages() = default;

// Call once, after the window has created its sheets, because everything is looked up by name.
void TExplanationPages::Install() {
    d->Build(d->tender, "CxTSzbsm");
    d->Build(d->bid, "CxTStbsm");
    if (d->session->hasTenderExplanation)
        d->LoadInto(d->tender, d->session->tenderExplanation);
    if (d->session->hasBidExplanation)
        d->LoadInto(d->bid, d->session->bidExplanation);

    for (int i = 0; i < int(d->pdfs.size()); ++i) {
        PdfPage& p = d->pdfs[std::size_t(i)];
        p.sheetWidget = d->window->findChild<QWidget*>(QString::fromLatin1(p.sheet));
        if (!p.sheetWidget)
            continue;
        // The buttons are recognised by caption, so changing a caption in the window disconnects
        // it here.
        for (QPushButton* b : p.sheetWidget->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("导入"))
                p.import = b;
            else if (b->text() == QStringLiteral("清除"))
                p.clear = b;
        }
        const auto sheet = PdfSheet(i);
        if (p.import)
            connect(p.import, &QPushButton::clicked, this, [this, sheet] { ImportPdf(sheet); });
        if (p.clear)
            connect(p.clear, &QPushButton::clicked, this, [this, sheet] { ClearPdf(sheet); });
        // The panel's name is built from the sheet's, for example "CxTSZBDirectionsPdfPanel".
        // Without the panel there is no viewer, but importing still copies the file.
        if (auto* panel = p.sheetWidget->findChild<QWidget*>(QString::fromLatin1(p.sheet) + QStringLiteral("PdfPanel")))
            p.viewer = TPDFControl::CreateEmbedded(*panel);
    }
    // A PDF is loaded when its tab comes to the front. Sheets are compared by widget, because
    // removed tabs shift the indexes.
    if (auto* pc = d->window->findChild<QTabWidget*>(QStringLiteral("cxPCJBXX")))
        connect(pc, &QTabWidget::currentChanged, this, [this, pc](int index) {
            QWidget* current = pc->widget(index);
            for (int i = 0; i < int(d->pdfs.size()); ++i)
                if (current && d->pdfs[std::size_t(i)].sheetWidget == current)
                    ShowPdfSheet(PdfSheet(i));
        });
    // Last, because it relies on the sheets and buttons found above.
    ApplyExplanationLayout();
}

// Takes away what the switches exclude and sets the buttons by role. It can run again, but does
// not bring back a tab or panel removed earlier.
void TExplanationPages::ApplyExplanationLayout() {
    const TSessionContext& ctx = d->session->Context();
    const bool tender = ctx.isTender;
    if (!d->hiddenHolder) {
        // What the layout takes away is moved under a holder that is never shown, so that no later
        // pass over the sheets and buttons brings it back.
        d->hiddenHolder = new QWidget(d->window);
        d->hiddenHolder->setObjectName(QStringLiteral("explanationLayoutHidden"));
        d->hiddenHolder->hide();
    }
    if (auto* panel2 = d->window->findChild<QWidget*>(QStringLiteral("Panel2"))) {
        if (!ctx.switches.NeedGetByWeb)
            panel2->setParent(d->hiddenHolder);
        for (QPushButton* b : panel2->findChildren<QPushButton*>())
            b->setEnabled(!tender);
    }
    if (auto* pc = d->window->findChild<QTabWidget*>(QStringLiteral("cxPCJBXX"))) {
        for (const PdfPage& p : d->pdfs) {
            // The address tells the row: the appendix follows TBHFL, the other two sheets share
            // BZSM.
            const bool shown = &p == &d->pdfs[BidAppendix] ? ctx.switches.TBHFL : ctx.switches.BZSM;
            const int index = p.sheetWidget ? pc->indexOf(p.sheetWidget) : -1;
            // removeTab does not delete the page, so sheetWidget stays valid; on a second pass
            // indexOf gives -1 and nothing happens.
            if (!shown && index >= 0)
                pc->removeTab(index);
        }
    }
    for (PdfPage& p : d->pdfs)
        for (QPushButton* b : {p.import, p.clear})
            if (b)
                b->setEnabled(p.tenderRole == tender);
}

QTextEdit* TExplanationPages::TenderEditor() const { return d->tender.edit; }
QTextEdit* TExplanationPages::BidEditor() const { return d->bid.edit; }
QToolBar* TExplanationPages::EditorTools(bool tender) const { return tender ? d->tender.bar : d->bid.bar; }

// Reports failure by its result alone, without a message. The text goes into the editor and
// reaches a session only through CommitTo.
bool TExplanationPages::LoadTenderRtf(const QString& path) {
    QFile f(path);
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly) || f.size() > TRtfDocument::kMaxInput)
        return false;
    d->LoadInto(d->tender, f.readAll());
    return true;
}

// The target may be another session than the one given at construction. A missing editor leaves
// its stored text and flag alone, while an empty editor still counts as having an explanation.
void TExplanationPages::CommitTo(TProjectSession& session) {
    if (d->tender.edit) {
        session.tenderExplanation = TRtfDocument::Save(*d->tender.edit->document());
        session.hasTenderExplanation = true;
    }
    if (d->bid.edit) {
        session.bidExplanation = TRtfDocument::Save(*d->bid.edit->document());
        session.hasBidExplanation = true;
    }
}

void TExplanationPages::SetReadOnly(bool readOnly) {
    d->readOnly = readOnly;
    for (EditorPage* page : {&d->tender, &d->bid}) {
        if (!page->edit)
            continue;
        page->edit->setReadOnly(readOnly);
        // Saving to a file and copying stay; everything that changes the text does not.
        for (QAction* a : {page->open, page->cut, page->paste, page->bold, page->italic, page->underline,
                           page->colour, page->left, page->centre, page->right})
            a->setEnabled(!readOnly);
        page->font->setEnabled(!readOnly);
        page->size->setEnabled(!readOnly);
        // Undo and redo also depend on the history: leaving read-only with nothing to undo must
        // keep the button off.
        page->undo->setEnabled(!readOnly && page->edit->document()->isUndoAvailable());
        page->redo->setEnabled(!readOnly && page->edit->document()->isRedoAvailable());
    }
}

// Both setters work after Install too, since the callbacks are read when a dialog is needed. An
// empty function returns to the built-in dialog.
void TExplanationPages::SetDialogs(std::function<IShellDialogs&()> dialogs) { d->dialogs = std::move(dialogs); }
void TExplanationPages::SetColourChooser(ColourChooser chooser) { d->chooseColour = std::move(chooser); }

// Folder and name are joined as they stand, so the folder has to end with its separator.
QString TExplanationPages::PdfPath(PdfSheet sheet) const {
    return d->session->ProjectsFolder() + QString::fromUtf8(d->pdfs[std::size_t(sheet)].file);
}

// Null when the sheet has no panel; ownership stays here.
TPDFControl* TExplanationPages::Viewer(PdfSheet sheet) const { return d->pdfs[std::size_t(sheet)].viewer.get(); }

// Checks the role, asks for a file, copies it over the project's PDF and shows the copy, so the
// project does not depend on the chosen file afterwards.
void TExplanationPages::ImportPdf(PdfSheet sheet) {
    PdfPage& p = d->pdfs[std::size_t(sheet)];
    if (d->session->Context().isTender != p.tenderRole) {
        d->ui->ShowInfo(QString::fromUtf8(p.wrongRole), QStringLiteral("提示"));
        return;
    }
    // The sheet's buttons wait while the dialog is open.
    const bool importEnabled = p.import && p.import->isEnabled();
    // The former states are put back instead of plain true, so a button that the layout disabled
    // stays disabled.
    const bool clearEnabled = p.clear && p.clear->isEnabled();
    for (QPushButton* b : {p.import, p.clear})
        if (b)
            b->setEnabled(false);
    const QString chosen =
        d->Dialogs().OpenFile(QStringLiteral("导入文件"), QString(), QStringLiteral("文件(*.pdf)|*.pdf"));
    if (p.import)
        p.import->setEnabled(importEnabled);
    if (p.clear)
        p.clear->setEnabled(clearEnabled);
    if (chosen.isEmpty())
        return;
    // Unloaded before the file is replaced, since an open document could block its removal. A
    // choice refused below leaves the viewer empty but the stored PDF in place.
    if (p.viewer)
        p.viewer->UnloadDocument();
    if (!QFileInfo(chosen).isFile()) {
        d->ui->ShowInfo(p.plainMessages ? QStringLiteral("文件【") + chosen + QStringLiteral("不存在")
                                        : QStringLiteral("文件【") + chosen + QStringLiteral("】不存在。"),
                        QStringLiteral("提示"));
        return;
    }
    // Only the suffix is tested, in either case: "A.PDF" passes.
    if (QFileInfo(chosen).suffix().compare(QStringLiteral("pdf"), Qt::CaseInsensitive) != 0) {
        d->ui->ShowInfo(p.plainMessages ? QStringLiteral("不支持的文件格式，请导入PDF文件")
                                        : QStringLiteral("不支持的文件格式，请导入PDF文件。"),
                        QStringLiteral("提示"));
        return;
    }
    const QString target = PdfPath(sheet);
    // Choosing the project's own PDF must skip the copy, or the removal would delete the source.
    // If the target does not exist yet, its canonical path is empty and differs from the chosen
    // one.
    if (QFileInfo(chosen).canonicalFilePath() != QFileInfo(target).canonicalFilePath()) {
        // QFile::copy does not overwrite, so the old file has to go first.
        QFile::remove(target);
        if (!QFile::copy(chosen, target)) {
            // Reported, never passed off as imported.
            Log(QStringLiteral("导入文件“%1”失败：无法复制到“%2”").arg(chosen, target));
            d->ui->ShowInfo(QStringLiteral("文件【") + chosen + QStringLiteral("】导入失败。"), QStringLiteral("提示"));
            return;
        }
    }
    if (!p.viewer)
        return;
    // The file is already in place here; a viewer that cannot show it is logged and the import
    // stands.
    try {
        p.viewer->LoadDocument(target);
    } catch (const Error& e) {
        Log(e.Message());
    }
}

// The document is released before its file is removed. With no file there, the removal just
// returns false.
void TExplanationPages::ClearPdf(PdfSheet sheet) {
    PdfPage& p = d->pdfs[std::size_t(sheet)];
    if (p.viewer)
        p.viewer->UnloadDocument();
    QFile::remove(PdfPath(sheet));
}

void TExplanationPages::ShowPdfSheet(PdfSheet sheet) {
    PdfPage& p = d->pdfs[std::size_t(sheet)];
    const QString path = PdfPath(sheet);
    if (!p.viewer || !QFileInfo(path).isFile())
        return;
    // Loaded afresh on each visit, so a file replaced in the meantime is shown in its present
    // state.
    p.viewer->UnloadDocument();
    try {
        p.viewer->LoadDocument(path);
    } catch (const Error& e) {
        // The prefix tells in the log which sheet failed.
        Log(QString::fromUtf8(p.logPrefix) + e.Message());
    }
}

} // namespace ruvo
