// The RTF of the explanation texts: what the reader takes from peers' and editors' files, what it
// refuses or skips, and that what the writer produces reads back the same.

#include "gbk_codec.h"
#include "rtf_document.h"
#include "support.h"

#include <QDir>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

using namespace ruvo;
using Alignment = TRtfDocument::Alignment;

namespace {

// The length is taken up to the first NUL, so inputs built this way cannot contain one.
QByteArray B(const char* s) { return QByteArray(s); }
QString S(const char* s) { return QString::fromUtf8(s); }

// The one run of paragraph 0 holding `text`.
const TRtfDocument::Run* RunWith(const TRtfDocument& doc, const QString& text) {
    // Searches all paragraphs and wants a run whose whole text equals `text`, not one that
    // contains it. The pointer returned points into `doc`, so the document must outlive it.
    for (const auto& p : doc.paragraphs)
        for (const auto& r : p.runs)
            if (r.text == text)
                return &r;
    // Null when nothing matches; the callers assert on the pointer before they use it.
    return nullptr;
}

// A refused input marks the test failed but still returns an empty document, so callers check the
// paragraph count or the run found before going deeper.
TRtfDocument ParseOk(const QByteArray& rtf) {
    const auto doc = TRtfDocument::Parse(rtf);
    EXPECT_TRUE(doc.has_value());
    return doc.value_or(TRtfDocument{});
}

} // namespace

TEST(RtfDocument, TextOfPeersFiles) {
    struct Case {
        const char* name;
        QByteArray rtf;
        const char* text;
    };
    // 招 is the bytes D5 D0 in GBK, so the loop turns it into \'d5\'d0. The unsigned cast keeps
    // bytes above 7F from becoming negative, and no zero padding is needed because GBK's
    // double-byte characters have no byte below 40.
    const QByteArray gbkText = gbk::Encode(S("招标说明"));
    QByteArray hex;
    for (const char c : gbkText)
        hex += "\\'" + QByteArray::number(static_cast<unsigned char>(c), 16);
    const Case cases[] = {
        {"plain ascii", B("{\\rtf1\\ansi Hello world}"), "Hello world"},
        {"paragraphs and line", B("{\\rtf1 one\\par two\\line three\\par}"), "one\ntwo\nthree"},
        {"tab", B("{\\rtf1 a\\tab b}"), "a\tb"},
        {"escaped specials", B("{\\rtf1 \\{x\\}\\\\y}"), "{x}\\y"},
        {"unicode with one fallback byte", B("{\\rtf1\\uc1 \\u25307?\\u26631?}"), "招标"},
        {"unicode with two fallback bytes", B("{\\rtf1\\uc2 \\u25307\\'d5\\'d0\\u26631\\'b1\\'ea end}"), "招标 end"},
        {"negative unicode", B("{\\rtf1 \\u-3997?}"), "\xEF\x81\xA3"},
        {"fallback ends at a group", B("{\\rtf1\\uc3 \\u25307{x}y}"), "招xy"},
        {"gbk bytes by ansicpg", B("{\\rtf1\\ansi\\ansicpg936 ") + hex + "}", "招标说明"},
        {"gbk bytes by the font's charset",
         B("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\fnil\\fcharset134 SimSun;}}"
           "\\f1 ") + hex + "}",
         "招标说明"},
        {"latin-1 bytes in 1252", B("{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}"), "café"},
        {"starred destination skipped", B("{\\rtf1 a{\\*\\generator Riched20 10.0;}b{\\*\\unknown {x}y}c}"), "abc"},
        {"known destinations skipped",
         B("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\pict\\pngblip 89504e47}x}"), "x"},
        {"binary data skipped", B("{\\rtf1 a\\bin3 {}\\}"), "a"},
        {"text after the document group ignored", B("{\\rtf1 a}trailing"), "a"},
        {"truncated in a control word", B("{\\rtf1 abc\\pa"), "abc"},
        {"truncated in a hex escape", B("{\\rtf1 abc\\'4"), "abc"},
        {"broken hex escape", B("{\\rtf1 abc\\'4xyz}"), "abcxyz"},
        {"truncated in a group", B("{\\rtf1 abc{\\b de"), "abcde"},
        {"field result kept, instruction skipped",
         B("{\\rtf1{\\field{\\*\\fldinst HYPERLINK x}{\\fldrslt link}}}"), "link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The static PlainText takes raw bytes, so truncated and broken inputs are expected to
        // give the text read so far rather than a refusal.
        EXPECT_EQ(TRtfDocument::PlainText(c.rtf), S(c.text));
    }
}

TEST(RtfDocument, Styles) {
    // After a control word the first blank is a delimiter and the second is text. The double
    // blanks thus leave a separate run between the words, and each word stays a run that RunWith
    // can find.
    const TRtfDocument doc = ParseOk(
        B("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 \\'cb\\'ce\\'cc\\'e5;}{\\f1\\fswiss Arial;}}"
          "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue128;}"
          "\\pard\\qc\\f1\\fs28\\b bold\\b0  \\i italic\\i0  \\ul under\\ulnone  \\cf1 red\\cf0  {\\cf2\\b group}"
          " plain\\par\\pard\\qr right\\par\\pard\\qj just\\par\\pard left\\plain reset\\par}"));
    // Four \par marks give four paragraphs; the last one does not open a fifth.
    ASSERT_EQ(doc.paragraphs.size(), 4u);
    EXPECT_EQ(doc.paragraphs[0].alignment, Alignment::Centre);
    EXPECT_EQ(doc.paragraphs[1].alignment, Alignment::Right);
    EXPECT_EQ(doc.paragraphs[2].alignment, Alignment::Justify);
    // \pard sets the alignment back, so this paragraph does not inherit the justification of the
    // one before.
    EXPECT_EQ(doc.paragraphs[3].alignment, Alignment::Left);

    const auto* bold = RunWith(doc, S("bold"));
    ASSERT_TRUE(bold);
    EXPECT_TRUE(bold->bold);
    EXPECT_FALSE(bold->italic);
    EXPECT_EQ(bold->font, S("Arial"));
    // \fs counts half points: \fs28 is 14 pt.
    EXPECT_DOUBLE_EQ(bold->pointSize, 14.0);
    const auto* italic = RunWith(doc, S("italic"));
    ASSERT_TRUE(italic);
    EXPECT_TRUE(italic->italic);
    EXPECT_FALSE(italic->bold);
    const auto* under = RunWith(doc, S("under"));
    ASSERT_TRUE(under);
    EXPECT_TRUE(under->underline);
    const auto* red = RunWith(doc, S("red"));
    ASSERT_TRUE(red && red->colour);
    // The colour table begins with an empty entry at index 0, so \cf1 is the first colour written
    // out and \cf0 means no colour.
    EXPECT_EQ(*red->colour, QColor(255, 0, 0));
    // A group's properties end with it.
    const auto* group = RunWith(doc, S("group"));
    ASSERT_TRUE(group && group->colour);
    EXPECT_EQ(*group->colour, QColor(0, 0, 128));
    EXPECT_TRUE(group->bold);
    // The leading blank follows a closing brace, not a control word, and therefore belongs to the
    // text.
    const auto* plain = RunWith(doc, S(" plain"));
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->bold);
    EXPECT_FALSE(plain->colour.has_value());
    // \plain goes back to the default font (the GBK-named 宋体) and no size.
    const auto* reset = RunWith(doc, S("reset"));
    ASSERT_TRUE(reset);
    EXPECT_EQ(reset->font, S("宋体"));
    // A size of 0 stands for "none given".
    EXPECT_EQ(reset->pointSize, 0);
}

TEST(RtfDocument, RefusesWhatIsNotRtfAndBoundsNesting) {
    EXPECT_FALSE(TRtfDocument::Parse(B("")).has_value());
    EXPECT_FALSE(TRtfDocument::Parse(B("plain text")).has_value());
    // Cut off inside the header word, so it is not yet recognisable as RTF.
    EXPECT_FALSE(TRtfDocument::Parse(B("{\\rt")).has_value());
    // Not RTF: the bytes are the text, UTF-8 when they are, else GBK.
    EXPECT_EQ(TRtfDocument::PlainText(B("第一行\r\n第二行")), S("第一行\n第二行"));
    EXPECT_EQ(TRtfDocument::PlainText(gbk::Encode(S("总说明"))), S("总说明"));

    // Deeper than the bound: the inner groups are skipped, the text around them stays.
    const int depth = 100000;
    QByteArray deep = "{\\rtf1 before";
    // The \} after "lost" is an escaped brace. If the skipping counted it as a closing one, the
    // groups would end one brace early, the document would close before "after", and that word
    // would be missing.
    deep += QByteArray(depth, '{') + "lost\\}" + QByteArray(depth, '}') + "after}";
    EXPECT_EQ(TRtfDocument::PlainText(deep), S("beforeafter"));
    // Within the bound nesting is fine.
    QByteArray nested = "{\\rtf1 " + QByteArray(40, '{') + "kept" + QByteArray(40, '}') + "}";
    EXPECT_EQ(TRtfDocument::PlainText(nested), S("kept"));
    // Unbalanced and huge numbers do no harm.
    EXPECT_EQ(TRtfDocument::PlainText(B("{\\rtf1 a}}}}b")), S("a"));
    // Out-of-range numbers are clamped: the code unit to U+FFFF, a negative \\uc to no fallback.
    const auto huge = ParseOk(B("{\\rtf1\\fs99999999999999999999 \\u99999999999?x\\uc-5 \\u65 y}"));
    EXPECT_EQ(huge.PlainText(), QString(QChar(char16_t(0xFFFF))) + S("xAy"));
    // The oversized \fs must be clamped to a positive size, not overflow into a negative one or
    // zero.
    EXPECT_GT(huge.paragraphs[0].runs[0].pointSize, 0);
}

TEST(RtfDocument, WriterOutputReadsBack) {
    TRtfDocument doc;
    doc.paragraphs.resize(3);
    auto run = [](const char* text) {
        TRtfDocument::Run r;
        r.text = S(text);
        return r;
    };
    // Braces, the backslash and the tab have meaning in RTF, so this text comes back unchanged
    // only if the writer escapes them.
    TRtfDocument::Run a = run("一、工程概况：{特殊}\\字符\t制表");
    a.bold = true;
    a.font = S("黑体");
    a.pointSize = 10.5;
    TRtfDocument::Run b = run("red 下划线");
    b.underline = true;
    b.italic = true;
    b.colour = QColor(200, 10, 20);
    b.font = S("Arial");
    doc.paragraphs[0].alignment = Alignment::Centre;
    doc.paragraphs[0].runs = {a, b};
    doc.paragraphs[1].runs = {run("𠀀 outside the BMP")};
    doc.paragraphs[2].alignment = Alignment::Right;

    const QByteArray rtf = doc.ToRtf();
    // Non-ASCII text is written as \uN, the file itself stays ASCII.
    for (const char c : rtf)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80u);
    // 19968 is U+4E00, the 一 that opens the first run; the ? is the one fallback character for
    // readers without Unicode support.
    EXPECT_TRUE(rtf.contains("\\u19968?"));

    const TRtfDocument back = ParseOk(rtf);
    // Fatal, because the loop below indexes three paragraphs.
    ASSERT_EQ(back.paragraphs.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(back.paragraphs[i].alignment, doc.paragraphs[i].alignment);
        EXPECT_EQ(back.paragraphs[i].Text(), doc.paragraphs[i].Text());
    }
    // Runs with different formats must be neither merged nor split on the way.
    ASSERT_EQ(back.paragraphs[0].runs.size(), 2u);
    const auto& ra = back.paragraphs[0].runs[0];
    EXPECT_TRUE(ra.bold);
    EXPECT_EQ(ra.font, S("黑体"));
    EXPECT_DOUBLE_EQ(ra.pointSize, 10.5);
    const auto& rb = back.paragraphs[0].runs[1];
    EXPECT_FALSE(rb.bold);
    EXPECT_TRUE(rb.underline);
    EXPECT_TRUE(rb.italic);
    EXPECT_EQ(rb.font, S("Arial"));
    ASSERT_TRUE(rb.colour);
    EXPECT_EQ(*rb.colour, QColor(200, 10, 20));
}

TEST(RtfDocument, EditorDocumentRoundTrip) {
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    // QGuiApplication keeps a reference to argc and uses argv, so both are declared before it and
    // outlive it. It has to exist before the fonts of the text documents are used.
    QGuiApplication app(argc, argv);
    QTextDocument doc;
    QTextCursor c(&doc);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setFontPointSize(16);
    c.insertText(S("总说明"), bold);
    c.insertText(S(" 正文"), QTextCharFormat());
    // Starts a second block; the block format set next applies to that one and leaves the first at
    // its default alignment.
    c.insertBlock();
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    c.setBlockFormat(centred);
    QTextCharFormat coloured;
    coloured.setForeground(QColor(Qt::blue));
    coloured.setFontUnderline(true);
    c.insertText(S("第二段"), coloured);

    QFont base(S("宋体"));
    base.setPointSizeF(10.5);
    // Set after the text was inserted. The runs without a size of their own still follow it,
    // because their formats do not store one.
    doc.setDefaultFont(base);
    const QByteArray saved = TRtfDocument::Save(doc);
    // Text in the default font says so: other readers default to other sizes.
    EXPECT_TRUE(saved.contains("\\fs21 ")) << saved.constData();

    QTextDocument back;
    TRtfDocument::Load(saved, back);
    ASSERT_EQ(back.blockCount(), 2);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    const QTextBlock first = back.firstBlock();
    auto it = first.begin();
    ASSERT_FALSE(it.atEnd());
    EXPECT_EQ(it.fragment().text(), S("总说明"));
    EXPECT_EQ(it.fragment().charFormat().fontWeight(), QFont::Bold);
    EXPECT_DOUBLE_EQ(it.fragment().charFormat().fontPointSize(), 16);
    ++it;
    ASSERT_FALSE(it.atEnd());
    // The text inserted with an empty format must not pick up the bold of the fragment before it.
    EXPECT_NE(it.fragment().charFormat().fontWeight(), QFont::Bold);
    const QTextBlock second = first.next();
    EXPECT_TRUE(second.blockFormat().alignment() & Qt::AlignHCenter);
    const QTextCharFormat f = second.begin().fragment().charFormat();
    EXPECT_TRUE(f.fontUnderline());
    EXPECT_EQ(f.foreground().color(), QColor(Qt::blue));

    // Plain text that is not RTF still loads.
    TRtfDocument::Load(B("just text"), back);
    EXPECT_EQ(back.toPlainText(), S("just text"));
}

TEST(RtfDocument, InputsTheFuzzerFoundStaySound) {
    const QDir dir(ruvo::test::DataFile(QStringLiteral("fuzz-regressions")));
    const QStringList names = dir.entryList({QStringLiteral("rtf*")}, QDir::Files);
    // Without this a missing or empty folder would let the loop run zero times and the test pass.
    ASSERT_FALSE(names.isEmpty()) << "no input in " << dir.path().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray bytes = ruvo::test::ReadBytes(dir.filePath(name));
        // Refusing an input is a valid outcome, and such a file is skipped. For the others the
        // text has to survive one write and read; styles are not compared.
        const auto doc = TRtfDocument::Parse(bytes);
        if (!doc)
            continue;
        // What was read writes and reads back to the same text.
        const auto back = TRtfDocument::Parse(doc->ToRtf());
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(back->PlainText(), doc->PlainText());
    }
}
