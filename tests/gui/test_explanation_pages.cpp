// The explanation pages of the project window over a real session: the rich-text editors with their
// tool bars and their way into the project files, the explanation PDF sheets (import, clear, show,
// role layout), and the PDF viewers (modal reader, printing, embedded and stand-alone controls).

#include "error.h"
#include "explanation_pages.h"
#include "gbk_codec.h"
#include "pdf_control.h"
#include "pdf_window.h"
#include "program_folder.h"
#include "project_window.h"
#include "rtf_document.h"
#include "shell_dialogs.h"
#include "support.h"
#include "window_test_support.h"
#include "test_dialog_support.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFontComboBox>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Keeps handling events for at least `ms` milliseconds. A plain sleep would stop the event loop,
// and with it the painting and loading the callers wait for.
void Wait(int ms) {
    const QDeadlineTimer until(ms);
    while (!until.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// A real PDF of `pages` pages, each with a big black title.
void MakePdf(const QString& path, int pages) {
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dots per inch one unit is one PDF point, so the coordinates below are in points.
    writer.setResolution(72);
    QPainter p(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with a page already open, so newPage comes before the second and later
        // ones; calling it for the first as well would add an empty page.
        if (i > 0)
            writer.newPage();
        // A large dark area that the printing test can find again by its pixels, whichever fonts
        // are installed.
        p.fillRect(QRect(40, 40, 400, 120), Qt::black);
        QFont f = p.font();
        f.setPointSize(28);
        p.setFont(f);
        p.drawText(QPoint(60, 240), QStringLiteral("第%1页").arg(i + 1));
    }
}

// File dialogs answered from a list; every question recorded with the sheet buttons' state.
class ScriptedDialogs : public IShellDialogs {
public:
    QStringList files;
    QStringList asked;
    // Runs while OpenFile has not answered yet, the moment to look at states that last as long as
    // the dialog, such as disabled buttons. SaveFile does not call it.
    std::function<void()> whileOpen;
    QString OpenFile(const QString& caption, const QString&, const QString& filter) override {
        asked << caption + QLatin1Char('|') + filter;
        if (whileOpen)
            whileOpen();
        // Answers are used up in order. An empty list gives an empty path, as a cancelled dialog
        // would.
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString SaveFile(const QString& caption, const QString&, const QString& filter, const QString&) override {
        asked << caption + QLatin1Char('|') + filter;
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    // The remaining questions are answered as if cancelled, with no path or with false.
    QString ChooseFolder(const QString&, const QString&) override { return {}; }
    bool AskNewTenderProject(TPrjAttrInput&) override { return false; }
    QString AskNewBidProject() override { return {}; }
    void ShowPdf(const QString&) override {}
    void ShowAbout() override {}
};

// Each test gets a program folder of its own. Open makes the session and then the window over it,
// and points the pages at the scripted dialogs; the tests reach the widgets by object name or
// caption.
class ExplanationPages : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ruvo::test::WindowTestApplication(); }
    void SetUp() override {
        home = dir.path() + QLatin1Char('/');
        SetProgramFolderForTests(home);
        ruvo::test::PrepareWindowProgramFolder(home);
    }
    void TearDown() override {
        // The window was built on *session, so it has to go first.
        window.reset();
        session.reset();
        // The factory is static, so one set by a test would stay in force for the tests after it.
        TfrmPDFReader::SetPrinterFactory({});
        SetProgramFolderForTests(QString());
    }

    // To open a second time in one test, reset the window and then the session first: the
    // assignment to session below destroys the old one, which a window still standing would go on
    // using.
    void Open(bool isTender, bool bzsm = true, bool tbhfl = true, bool web = true) {
        TSessionContext ctx;
        ctx.programFolder = home;
        ctx.isTender = isTender;
        ctx.ui = &ui;
        ctx.switches.BZSM = bzsm;
        ctx.switches.TBHFL = tbhfl;
        ctx.switches.NeedGetByWeb = web;
        session = std::make_unique<TProjectSession>(ctx);
        ASSERT_TRUE(session->OpenProjectWindow(QStringLiteral("p")));
        session->Attributes().ProjectName = QStringLiteral("青山水库");
        window = std::make_unique<TProjectWindow>(*session, ui);
        window->resize(1300, 800);
        // The window makes the pages itself, so the test looks them up by object name instead of
        // creating them.
        pages = window->findChild<TExplanationPages*>(QStringLiteral("explanationPages"));
        ASSERT_NE(pages, nullptr);
        // From here on the pages' file questions go to the script, and no real dialog can block
        // the test.
        pages->SetDialogs([this]() -> IShellDialogs& { return dialogs; });
    }
    // Searches one editor's tool bar, because both bars use the same action names.
    QAction* Action(bool tender, const char* name) const {
        return pages->EditorTools(tender)->findChild<QAction*>(QString::fromLatin1(name));
    }
    // Searches within one sheet, because 导入 and 清除 occur on each PDF sheet. Null when no caption
    // matches; the sheet itself must exist.
    QPushButton* Button(const char* sheet, const char* text) const {
        QWidget* s = window->findChild<QWidget*>(QString::fromLatin1(sheet));
        for (QPushButton* b : s->findChildren<QPushButton*>())
            if (b->text() == QString::fromUtf8(text))
                return b;
        return nullptr;
    }
    // The log is GBK, so it is decoded before it is compared with Unicode text.
    QString LogText() const { return gbk::Decode(ReadBytes(home + QStringLiteral("Log.txt"))); }

    ScratchDir dir;
    QString home;
    TScriptedInteraction ui;
    ScriptedDialogs dialogs;
    std::unique_ptr<TProjectSession> session;
    std::unique_ptr<TProjectWindow> window;
    TExplanationPages* pages = nullptr;
};

// Writes `plain` then `bold` text in bold into an editor.
void Type(QTextEdit* edit, const QString& plain, const QString& bold) {
    // A cursor of its own: the text goes to the end of the document wherever the editor's cursor
    // or selection stands.
    QTextCursor c(edit->document());
    c.movePosition(QTextCursor::End);
    // The explicit empty format keeps the plain part from taking over the format of the text
    // before it.
    c.insertText(plain, QTextCharFormat());
    QTextCharFormat b;
    b.setFontWeight(QFont::Bold);
    c.insertText(bold, b);
}

// A fragment is a run of one format, and the first one that contains the whole of `text` decides.
// Text spread over several formats is not found and gives false.
bool BoldAt(const QTextDocument& doc, const QString& text) {
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().text().contains(text))
                return it.fragment().charFormat().fontWeight() >= QFont::Bold;
    return false;
}

} // namespace

TEST_F(ExplanationPages, EditsSurviveSavingAndReopening) {
    Open(true);
    Type(pages->TenderEditor(), QStringLiteral("一、工程概况："), QStringLiteral("青山水库除险加固"));
    Type(pages->BidEditor(), QStringLiteral("投标须知"), QString());
    // SaveProject writes what the session holds, so the editors' texts have to be moved there
    // first.
    window->CommitEdits(false);
    ASSERT_TRUE(session->SaveProject()) << ui.messages.join(u'\n').toStdString();
    // What lies in the working folder is RTF that peers read.
    const QByteArray zb = ReadBytes(session->WorkingFolder() + QStringLiteral("ATemp.zb"));
    ASSERT_TRUE(zb.startsWith("{\\rtf1")) << zb.constData();
    const auto parsed = TRtfDocument::Parse(zb);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->PlainText(), QStringLiteral("一、工程概况：青山水库除险加固"));
    EXPECT_TRUE(ReadBytes(session->WorkingFolder() + QStringLiteral("ATemp.tb")).startsWith("{\\rtf1"));

    // With both objects gone, the texts seen after reopening can have come from nowhere but the
    // saved files.
    window.reset();
    session.reset();
    Open(true);
    EXPECT_EQ(pages->TenderEditor()->toPlainText(), QStringLiteral("一、工程概况：青山水库除险加固"));
    EXPECT_TRUE(BoldAt(*pages->TenderEditor()->document(), QStringLiteral("青山水库除险加固")));
    // The run before it must not have turned bold: the border between the two formats has to
    // survive, not just the bold.
    EXPECT_FALSE(BoldAt(*pages->TenderEditor()->document(), QStringLiteral("工程概况")));
    EXPECT_EQ(pages->BidEditor()->toPlainText(), QStringLiteral("投标须知"));
}

TEST_F(ExplanationPages, NewProjectTemplateLoadsIntoTheTenderEditor) {
    Open(true);
    const QString rtf = dir.file(QStringLiteral("招标说明.rtf"));
    // The eight escaped bytes are in code page 936, two to a character, and must appear as the
    // four characters 招标说明.
    WriteBytes(rtf, "{\\rtf1\\ansi\\ansicpg936 \\'d5\\'d0\\'b1\\'ea\\'cb\\'b5\\'c3\\'f7\\par}");
    EXPECT_TRUE(pages->LoadTenderRtf(rtf));
    EXPECT_EQ(pages->TenderEditor()->toPlainText(), QStringLiteral("招标说明"));
    // A missing file gives false and must not empty the editor, which still holds the text just
    // loaded.
    EXPECT_FALSE(pages->LoadTenderRtf(dir.file(QStringLiteral("没有.rtf"))));
    EXPECT_EQ(pages->TenderEditor()->toPlainText(), QStringLiteral("招标说明"));
}

TEST_F(ExplanationPages, ToolBarFollowsTheSelection) {
    Open(true);
    QTextEdit* edit = pages->TenderEditor();
    // "plain " takes positions 0 to 6 and "bold" 6 to 10, so a cursor at 8 stands in the bold text
    // and one at 2 in the plain text.
    Type(edit, QStringLiteral("plain "), QStringLiteral("bold"));
    QTextCursor c(edit->document());
    auto moveTo = [&](int pos) {
        // A QTextCursor is a copy; the editor, and with it the tool bar, notices the move when
        // setTextCursor is called.
        c.setPosition(pos);
        edit->setTextCursor(c);
    };
    moveTo(8);
    EXPECT_TRUE(Action(true, "Bold")->isChecked());
    EXPECT_FALSE(Action(true, "Italic")->isChecked());
    moveTo(2);
    EXPECT_FALSE(Action(true, "Bold")->isChecked());

    // The buttons act on the selection and the boxes show it.
    c.setPosition(0);
    // Selects 0 to 5, the word "plain". Position 3 then lies inside the changed text and 8 outside
    // it, where the old values must still show.
    c.setPosition(5, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    Action(true, "Italic")->trigger();
    Action(true, "Underline")->trigger();
    auto* size = pages->EditorTools(true)->findChild<QComboBox*>(QStringLiteral("FontSize"));
    ASSERT_NE(size, nullptr);
    size->setEditText(QStringLiteral("18"));
    // setEditText does not send textActivated, as a user's choice would, so the signal is sent by
    // hand.
    Q_EMIT size->textActivated(QStringLiteral("18"));
    moveTo(3);
    EXPECT_TRUE(Action(true, "Italic")->isChecked());
    EXPECT_TRUE(Action(true, "Underline")->isChecked());
    EXPECT_EQ(size->currentText(), QStringLiteral("18"));
    moveTo(8);
    EXPECT_FALSE(Action(true, "Underline")->isChecked());
    // Type gave this text no size or font, so 10.5 here and 宋体 below are what the bar shows for
    // text without its own.
    EXPECT_EQ(size->currentText(), QStringLiteral("10.5"));
    auto* font = pages->EditorTools(true)->findChild<QFontComboBox*>(QStringLiteral("FontName"));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->currentText(), QStringLiteral("宋体"));

    // Exactly one alignment button, or none for justified paragraphs.
    struct Case {
        const char* action;
        // Used by the row without an action alone: justified text has no button, so the editor is
        // set directly.
        Qt::Alignment set;
        bool left, centre, right;
    } cases[] = {
        {"AlignCenter", {}, false, true, false},
        {"AlignRight", {}, false, false, true},
        {"AlignLeft", {}, true, false, false},
        {nullptr, Qt::AlignJustify, false, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.action ? k.action : "justify");
        if (k.action)
            Action(true, k.action)->trigger();
        else
            edit->setAlignment(k.set);
        // The cursor already stands at 2 after the previous row. Going to 1 and back makes two
        // real moves, so the buttons are read after the bar has followed the cursor and not just
        // after the click.
        moveTo(1);
        moveTo(2);
        EXPECT_EQ(Action(true, "AlignLeft")->isChecked(), k.left);
        EXPECT_EQ(Action(true, "AlignCenter")->isChecked(), k.centre);
        EXPECT_EQ(Action(true, "AlignRight")->isChecked(), k.right);
    }
    // The bid editor's tool bar is its own.
    EXPECT_FALSE(Action(false, "Italic")->isChecked());
    EXPECT_TRUE(Action(false, "AlignLeft")->isChecked());

    // Colour through the colour dialog; cancelling it changes nothing.
    pages->SetColourChooser([](const QColor&) { return std::optional<QColor>(QColor(Qt::red)); });
    // Red goes to positions 0 to 2 and the cancelled choice to 3 to 4. The first run must
    // therefore be exactly "pl", and the one after it must have no colour.
    c.setPosition(0);
    c.setPosition(2, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    Action(true, "Colour")->trigger();
    pages->SetColourChooser([](const QColor&) { return std::optional<QColor>(); });
    c.setPosition(3);
    c.setPosition(4, QTextCursor::KeepAnchor);
    edit->setTextCursor(c);
    Action(true, "Colour")->trigger();
    const auto doc = TRtfDocument::FromTextDocument(*edit->document());
    ASSERT_FALSE(doc.paragraphs[0].runs.empty());
    EXPECT_EQ(doc.paragraphs[0].runs[0].colour, std::optional<QColor>(QColor(Qt::red)));
    EXPECT_EQ(doc.paragraphs[0].runs[0].text, QStringLiteral("pl"));
    EXPECT_FALSE(doc.paragraphs[0].runs[1].colour.has_value());

    // Undo takes the last change back.
    Action(true, "Undo")->trigger();
    // One Undo has to reach the red, so the cancelled colour dialog must not have left an undo
    // step of its own.
    EXPECT_FALSE(TRtfDocument::FromTextDocument(*edit->document()).paragraphs[0].runs[0].colour.has_value());
}

TEST_F(ExplanationPages, OpenAndSaveThroughTheFileDialogs) {
    Open(false);
    Type(pages->BidEditor(), QStringLiteral("投标人须知 "), QStringLiteral("重要"));
    const QString file = dir.file(QStringLiteral("说明.rtf"));
    dialogs.files = {file};
    Action(false, "Save")->trigger();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("请选择要保存的文件...|*.rtf|*.rtf"));

    // Saved from the bid editor and opened in the tender editor, so text and bold must have
    // travelled through the file.
    dialogs.files = {file};
    Action(true, "Open")->trigger();
    EXPECT_EQ(dialogs.asked.last(), QStringLiteral("请选择要打开的文件...|*.rtf|*.rtf"));
    EXPECT_EQ(pages->TenderEditor()->toPlainText(), QStringLiteral("投标人须知 重要"));
    EXPECT_TRUE(BoldAt(*pages->TenderEditor()->document(), QStringLiteral("重要")));

    // A file that is not there, or a cancelled dialog, leaves the editor as it was.
    dialogs.files = {dir.file(QStringLiteral("没有.rtf"))};
    // The list holds one answer: the first trigger gets the missing path, and the second finds the
    // list empty, which counts as cancelling.
    Action(true, "Open")->trigger();
    Action(true, "Open")->trigger();
    EXPECT_EQ(pages->TenderEditor()->toPlainText(), QStringLiteral("投标人须知 重要"));

    // Read-only editors (a generated file) keep saving but refuse changes.
    pages->SetReadOnly(true);
    EXPECT_TRUE(pages->TenderEditor()->isReadOnly());
    // Opening replaces the text, so it counts as a change.
    EXPECT_FALSE(Action(true, "Open")->isEnabled());
    EXPECT_FALSE(Action(true, "Bold")->isEnabled());
    EXPECT_TRUE(Action(true, "Save")->isEnabled());
    pages->SetReadOnly(false);
    EXPECT_TRUE(Action(true, "Bold")->isEnabled());
}

TEST_F(ExplanationPages, PdfImportChecksRoleFileAndFormat) {
    const QString pdf = dir.file(QStringLiteral("来件.pdf"));
    MakePdf(pdf, 2);
    const QString upper = dir.file(QStringLiteral("来件2.PDF"));
    // One page against two in the other file, so the page count also tells which of them the
    // viewer loaded.
    MakePdf(upper, 1);
    const QString text = dir.file(QStringLiteral("来件.txt"));
    WriteBytes(text, "not a pdf");
    const QString missing = dir.file(QStringLiteral("没有.pdf"));
    using S = TExplanationPages::PdfSheet;
    // The rows follow the order of the checks: the role is tested before the file dialog opens, so
    // `asked` is false there, and existence and format once a file has been chosen.
    const struct Case {
        const char* trace;
        bool tender;
        S sheet;
        QString chosen;
        // The wording differs from sheet to sheet, so each row carries its whole text.
        QString message;   // empty: imported
        bool asked;
    } cases[] = {
        {"tender explanation", true, S::TenderDirections, pdf, {}, true},
        {"upper-case extension", false, S::BidAppendix, upper, {}, true},
        {"bid statement", false, S::BidStatement, pdf, {}, true},
        {"tender explanation in the bidding role", false, S::TenderDirections, pdf,
         QStringLiteral("非招标状态不能导入招标说明"), false},
        {"bid statement in the tendering role", true, S::BidStatement, pdf, QStringLiteral("非投标状态不能导入投标说明"),
         false},
        {"appendix in the tendering role", true, S::BidAppendix, pdf, QStringLiteral("非投标状态不能导入投标函附录"),
         false},
        {"missing, tender explanation", true, S::TenderDirections, missing,
         QStringLiteral("文件【") + missing + QStringLiteral("不存在"), true},
        {"missing, appendix", false, S::BidAppendix, missing,
         QStringLiteral("文件【") + missing + QStringLiteral("】不存在。"), true},
        {"not a pdf, tender explanation", true, S::TenderDirections, text,
         QStringLiteral("不支持的文件格式，请导入PDF文件"), true},
        {"not a pdf, bid statement", false, S::BidStatement, text, QStringLiteral("不支持的文件格式，请导入PDF文件。"),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        Open(c.tender);
        const char* sheetName = c.sheet == S::TenderDirections ? "CxTSZBDirections"
                                : c.sheet == S::BidStatement   ? "CxTSTBStatment"
                                                               : "CXTSTBHFL";
        QPushButton* import = Button(sheetName, "导入");
        QPushButton* clear = Button(sheetName, "清除");
        ASSERT_TRUE(import && clear);
        // Enabled in their own role only.
        EXPECT_EQ(import->isEnabled(), c.tender == (c.sheet == S::TenderDirections));
        import->setEnabled(true);
        // click() does nothing on a disabled button, so enabling both by force lets it reach the
        // role check behind the button. It also gives the check that both are disabled during the
        // dialog something to show.
        clear->setEnabled(true);
        bool disabledWhileOpen = false;
        // Must be read from inside OpenFile, because both buttons are enabled again by the time
        // click() returns.
        dialogs.whileOpen = [&] { disabledWhileOpen = !import->isEnabled() && !clear->isEnabled(); };
        dialogs.asked.clear();
        dialogs.files = {c.chosen};
        ui.messages.clear();
        // Takes away a copy left by an earlier row, so a file found afterwards comes from this
        // import.
        QFile::remove(pages->PdfPath(c.sheet));
        import->click();
        EXPECT_EQ(!dialogs.asked.isEmpty(), c.asked);
        if (c.asked) {
            EXPECT_EQ(dialogs.asked.front(), QStringLiteral("导入文件|文件(*.pdf)|*.pdf"));
            EXPECT_TRUE(disabledWhileOpen);
            EXPECT_TRUE(import->isEnabled() && clear->isEnabled());
        }
        if (c.message.isEmpty()) {
            EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
            // The project gets a byte-for-byte copy, and the viewer must show that copy, not the
            // file that was chosen.
            EXPECT_EQ(ReadBytes(pages->PdfPath(c.sheet)), ReadBytes(c.chosen));
            TPDFControl* viewer = pages->Viewer(c.sheet);
            ASSERT_NE(viewer, nullptr);
            EXPECT_EQ(viewer->DocumentPath(), pages->PdfPath(c.sheet));
            EXPECT_EQ(viewer->Document()->pageCount(), c.chosen == pdf ? 2 : 1);
        } else {
            EXPECT_EQ(ui.messages, QStringList{c.message});
            EXPECT_FALSE(QFile::exists(pages->PdfPath(c.sheet)));
        }
        window.reset();
        session.reset();
    }
}

TEST_F(ExplanationPages, ClearShowAndLoadErrors) {
    Open(false);
    const QString pdf = dir.file(QStringLiteral("说明.pdf"));
    MakePdf(pdf, 3);
    using S = TExplanationPages::PdfSheet;
    dialogs.files = {pdf};
    pages->ImportPdf(S::BidStatement);
    TPDFControl* viewer = pages->Viewer(S::BidStatement);
    ASSERT_EQ(viewer->Document()->pageCount(), 3);

    // 清除 unloads the viewer and deletes the project's copy.
    Button("CxTSTBStatment", "清除")->click();
    EXPECT_FALSE(QFile::exists(pages->PdfPath(S::BidStatement)));
    EXPECT_TRUE(viewer->DocumentPath().isEmpty());
    EXPECT_EQ(viewer->Document()->pageCount(), 0);
    // The file the copy was made from belongs to the user and must stay.
    EXPECT_TRUE(QFile::exists(pdf));

    // Becoming the active sheet loads the file that is there.
    auto* pc = window->findChild<QTabWidget*>(QStringLiteral("cxPCJBXX"));
    ASSERT_NE(pc, nullptr);
    QWidget* appendix = window->findChild<QWidget*>(QStringLiteral("CXTSTBHFL"));
    // Put in place without the pages' help, so the switch of sheets below is what has to load it.
    ASSERT_TRUE(QFile::copy(pdf, pages->PdfPath(S::BidAppendix)));
    pc->setCurrentWidget(appendix);
    EXPECT_EQ(pages->Viewer(S::BidAppendix)->DocumentPath(), pages->PdfPath(S::BidAppendix));
    EXPECT_EQ(pages->Viewer(S::BidAppendix)->Document()->pageCount(), 3);
    // Unloaded, the shown file can be replaced and deleted.
    pages->ClearPdf(S::BidAppendix);
    EXPECT_FALSE(QFile::exists(pages->PdfPath(S::BidAppendix)));

    // A damaged file goes to the log with the sheet's prefix; the window carries on.
    WriteBytes(pages->PdfPath(S::BidStatement), "%PDF-1.4 broken");
    // The appendix was the current sheet until now, so this is a real change and starts the
    // loading.
    pc->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSTBStatment")));
    EXPECT_TRUE(LogText().contains(QStringLiteral("CxTSTBStatmentShow-"))) << LogText().toStdString();
    // After a failed load the viewer must not go on naming the damaged file.
    EXPECT_TRUE(pages->Viewer(S::BidStatement)->DocumentPath().isEmpty());
    // …and so does a damaged file chosen for import.
    const QString broken = dir.file(QStringLiteral("坏.pdf"));
    // The .pdf extension gets it past the format check, so the failure comes while loading; it
    // goes to the log, and ui.messages stays empty.
    WriteBytes(broken, "garbage");
    dialogs.files = {broken};
    pages->ImportPdf(S::BidAppendix);
    EXPECT_TRUE(LogText().contains(QStringLiteral("投标函附录.pdf"))) << LogText().toStdString();
    EXPECT_TRUE(ui.messages.isEmpty()) << ui.messages.join(u'\n').toStdString();
}

TEST_F(ExplanationPages, RoleLayout) {
    const struct Case {
        const char* trace;
        // bzsm decides on the two explanation sheets, tbhfl on the appendix and web on Panel2,
        // while tender decides which buttons are enabled.
        bool tender, bzsm, tbhfl, web;
    } cases[] = {
        {"tendering, everything on", true, true, true, true},
        {"bidding, everything on", false, true, true, true},
        {"bidding, no explanations, no platform", false, false, true, false},
        {"tendering, no appendix", true, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.trace);
        Open(c.tender, c.bzsm, c.tbhfl, c.web);
        window->show();
        // A widget counts as visible when everything around it is, so the page and its first sheet
        // are brought to the front before Panel2 is checked.
        window->Pages()->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSjbxx")));
        auto* pc = window->findChild<QTabWidget*>(QStringLiteral("cxPCJBXX"));
        pc->setCurrentIndex(0);
        // indexOf gives -1 for a widget that is not among the tabs, so a sheet that was taken out
        // but still exists counts as absent.
        auto has = [pc, this](const char* name) {
            return pc->indexOf(window->findChild<QWidget*>(QString::fromLatin1(name))) >= 0;
        };
        EXPECT_EQ(has("CxTSZBDirections"), c.bzsm);
        EXPECT_EQ(has("CxTSTBStatment"), c.bzsm);
        EXPECT_EQ(has("CXTSTBHFL"), c.tbhfl);
        // Later passes over the sheets (customisation) do not bring them back.
        window->SetCustomisation(true);
        window->SetCustomisation(false);
        EXPECT_EQ(has("CXTSTBHFL"), c.tbhfl);
        auto* panel2 = window->findChild<QWidget*>(QStringLiteral("Panel2"));
        ASSERT_NE(panel2, nullptr);
        EXPECT_EQ(panel2->isVisible(), c.web);
        // Also checked in the row where Panel2 is hidden: these buttons follow the role, not the
        // web switch.
        for (QPushButton* b : panel2->findChildren<QPushButton*>())
            EXPECT_EQ(b->isEnabled(), !c.tender);
        // Button searches from the window, so a sheet taken out of the tabs must still be a child
        // of it; its buttons keep following the role.
        EXPECT_EQ(Button("CxTSZBDirections", "导入")->isEnabled(), c.tender);
        EXPECT_EQ(Button("CxTSZBDirections", "清除")->isEnabled(), c.tender);
        for (const char* sheet : {"CxTSTBStatment", "CXTSTBHFL"})
            for (const char* text : {"导入", "清除"})
                EXPECT_EQ(Button(sheet, text)->isEnabled(), !c.tender);
        window.reset();
        session.reset();
    }
}

TEST_F(ExplanationPages, ReaderShowsPrintsAndRefusesMissingFiles) {
    // No file: false at once, without a window to close.
    EXPECT_FALSE(TfrmPDFReader::ShowPdf(dir.file(QStringLiteral("没有.pdf")), TfrmPDFReader::Show));
    EXPECT_FALSE(TfrmPDFReader::ShowPdf(dir.file(QStringLiteral("没有.pdf")), TfrmPDFReader::Print));

    const QString source = dir.file(QStringLiteral("source.pdf"));
    MakePdf(source, 2);
    // Mode 1: the reader maximised with the file; closing it gives false.
    QString title;
    bool maximised = false;
    int pageCount = -1;
    // ShowPdf blocks until the reader closes, so the values are collected in here and compared
    // after it has returned.
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        auto* reader = qobject_cast<TfrmPDFReader*>(w);
        ASSERT_NE(reader, nullptr);
        title = reader->windowTitle();
        maximised = reader->windowState() & Qt::WindowMaximized;
        Wait(50);
        pageCount = reader->document->pageCount();
        reader->reject();
    });
    EXPECT_FALSE(TfrmPDFReader::ShowPdf(source, TfrmPDFReader::Show));
    EXPECT_EQ(title, QStringLiteral("PDF 阅读器"));
    EXPECT_TRUE(maximised);
    EXPECT_EQ(pageCount, 2);

    // Mode 2: printed page by page without a window, read back from the printer's PDF.
    const QString printed = dir.file(QStringLiteral("printed.pdf"));
    // The path is captured by value because the factory stays set until TearDown, when this test's
    // local variables are gone.
    TfrmPDFReader::SetPrinterFactory([printed] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(printed);
        return printer;
    });
    EXPECT_TRUE(TfrmPDFReader::ShowPdf(source, TfrmPDFReader::Print));
    QPdfDocument back;
    ASSERT_EQ(back.load(printed), QPdfDocument::Error::None);
    ASSERT_EQ(back.pageCount(), 2);
    // The black block of each source page is on the printed page, the rest stays white.
    const QImage rendered = back.render(1, QSize(595, 842));
    ASSERT_FALSE(rendered.isNull());
    // Rendered pages are transparent where nothing is drawn: look at them on white paper.
    QImage page(rendered.size(), QImage::Format_RGB32);
    page.fill(Qt::white);
    // The temporary painter ends with this statement, so the picture is complete before its pixels
    // are read.
    QPainter(&page).drawImage(0, 0, rendered);
    // The block was painted 400 wide and 120 high from (40, 40), so (200, 80) lies inside it and
    // (500, 700) far outside. The limits 60 and 200 leave room for smoothing.
    EXPECT_LT(qGray(page.pixel(200, 80)), 60);
    EXPECT_GT(qGray(page.pixel(500, 700)), 200);
    // A file that is not a PDF prints nothing.
    const QString junk = dir.file(QStringLiteral("junk.pdf"));
    WriteBytes(junk, "junk");
    EXPECT_FALSE(TfrmPDFReader::ShowPdf(junk, TfrmPDFReader::Print));
}

TEST_F(ExplanationPages, StandaloneControlReleasesItsFile) {
    const QString pdf = dir.file(QStringLiteral("浏览.pdf"));
    MakePdf(pdf, 1);
    // true asks for a window with a frame and false for one without, as the flags checked here and
    // further down show.
    auto viewer = TPDFControl::CreateStandalone(true);
    EXPECT_EQ(viewer->Form()->objectName(), QStringLiteral("FrmPDF"));
    EXPECT_FALSE(viewer->Form()->windowFlags() & Qt::FramelessWindowHint);
    viewer->LoadDocument(pdf);
    EXPECT_EQ(viewer->Document()->pageCount(), 1);
    viewer->UnloadDocument();
    // Windows refuses to delete a file that is held open, so there this also shows that
    // UnloadDocument has let go of it.
    EXPECT_TRUE(QFile::remove(pdf));
    // The file has just been removed; a failed load is reported by an exception, not by a return
    // value, so callers have to catch it.
    EXPECT_THROW(viewer->LoadDocument(pdf), Error);
    EXPECT_TRUE(TPDFControl::CreateStandalone(false)->Form()->windowFlags() & Qt::FramelessWindowHint);
    // Shown modally until closed.
    MakePdf(pdf, 1);
    viewer->LoadDocument(pdf);
    bool shown = false;
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        // Compares the pointers: the modal window must be the control's own form and not a new
        // one.
        shown = w == viewer->Form();
        w->close();
    });
    viewer->ShowModalViewer();
    EXPECT_TRUE(shown);
}

// Pictures of the sheets and the viewer for a look by eye (RUVO_SCREENSHOTS=folder).
TEST_F(ExplanationPages, Screenshots) {
    // Makes pictures and checks nothing. The folder must exist already, because saving a picture
    // does not create it.
    const QString out = qEnvironmentVariable("RUVO_SCREENSHOTS");
    if (out.isEmpty())
        GTEST_SKIP() << "RUVO_SCREENSHOTS not set";
    Open(true);
    WriteBytes(dir.file(QStringLiteral("t.rtf")),
               "{\\rtf1\\ansi{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}}{\\colortbl ;\\red200\\green0\\blue0;}"
               "\\pard\\qc\\b\\fs32 \\u24635?\\u35828?\\u26126?\\b0\\par\\pard\\fs21 \\u19968?\\u12289?"
               "\\cf1\\ul \\u24037?\\u31243?\\u27010?\\u20917?\\cf0\\ulnone \\u65306?\\u38738?\\u23665?\\par}");
    pages->LoadTenderRtf(dir.file(QStringLiteral("t.rtf")));
    window->show();
    auto* tabs = window->Pages();
    tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSzbsm")));
    // Lets the sheet lay itself out and paint before it is grabbed.
    Wait(100);
    window->grab().save(out + QStringLiteral("/explanation_editor.png"));
    const QString pdf = dir.file(QStringLiteral("说明.pdf"));
    MakePdf(pdf, 2);
    dialogs.files = {pdf};
    pages->ImportPdf(TExplanationPages::TenderDirections);
    tabs->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSjbxx")));
    window->findChild<QTabWidget*>(QStringLiteral("cxPCJBXX"))
        ->setCurrentWidget(window->findChild<QWidget*>(QStringLiteral("CxTSZBDirections")));
    // Longer than for the text editor, because the PDF view renders its pages in the background.
    Wait(300);
    window->grab().save(out + QStringLiteral("/explanation_pdf.png"));
    ruvo::test::AnswerNextModal([&](QWidget* w) {
        w->resize(900, 700);
        Wait(400);
        w->grab().save(out + QStringLiteral("/pdf_reader.png"));
        // Ends the modal loop, without which the ShowPdf call below would not return.
        static_cast<QDialog*>(w)->reject();
    });
    TfrmPDFReader::ShowPdf(pdf, TfrmPDFReader::Show);
}
