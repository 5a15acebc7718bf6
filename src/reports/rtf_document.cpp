#include "rtf_document.h"

#include "gbk_codec.h"

#include <QStringDecoder>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <map>

namespace ruvo {
namespace {

// Letters past this limit are consumed but not stored, so an endless word costs no memory. Every
// word the reader compares with is shorter, so a cut word cannot match one by accident.
constexpr int kMaxControlWord = 32;
constexpr int kMaxFontSizeHalfPoints = 2 * 1638; // what editors accept

// Maps a font's \fcharset number to the Windows code page its bytes are written in. A charset
// outside the list, including the -1 of a font that gave none, falls back to the code page of the
// document.
int CodePageOfCharset(int charset, int documentCodePage) {
    switch (charset) {
    case 0: return 1252;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return documentCodePage;
    }
}

QString Decode(const QByteArray& bytes, int codePage) {
    if (bytes.isEmpty())
        return {};
    // Both code pages go to the project's own GBK codec; the others depend on the converters Qt
    // has available.
    if (codePage == 936 || codePage == 54936)
        return gbk::Decode(bytes);
    const char* name = nullptr;
    switch (codePage) {
    case 932: name = "Shift_JIS"; break;
    case 949: name = "EUC-KR"; break;
    case 950: name = "Big5"; break;
    case 65001: name = "UTF-8"; break;
    default: break;
    }
    const QByteArray fallback = "windows-" + QByteArray::number(codePage);
    QStringDecoder decoder(name ? name : fallback.constData());
    // Without a converter for the name, each byte becomes one Latin-1 character, so the text keeps
    // its length instead of vanishing.
    if (!decoder.isValid())
        return QString::fromLatin1(bytes);
    return decoder.decode(bytes);
}

enum class Dest { Text, Skip, FontTable, ColourTable };

// Properties that belong to one brace group. OpenGroup copies the top state and CloseGroup drops
// it, which is how a \b inside braces ends with them.
struct GroupState {
    Dest dest = Dest::Text;
    int font = -1;         // -1: the document's default font
    int halfPoints = 0;    // 0: not given
    bool bold = false, italic = false, underline = false;
    int colour = 0;        // 0: automatic
    TRtfDocument::Alignment alignment = TRtfDocument::Alignment::Left;
    int uc = 1;            // bytes of fallback after \uN
};

struct FontEntry {
    QString name;
    int charset = -1;
};

class Reader {
public:
    // p_ and end_ are taken from in_, not from the parameter, which has been moved from by then.
    // This relies on in_ being declared before them, since members are initialised in declaration
    // order.
    explicit Reader(QByteArray in)
        : in_(std::move(in)), p_(in_.constData()), end_(in_.constData() + in_.size()) {}

    // Expects the input just after the document's opening brace, so the one state pushed here
    // stands for the document's own group. Stops when that group closes or the bytes run out.
    TRtfDocument Run() {
        doc_.paragraphs.emplace_back();
        stack_.emplace_back();
        while (p_ < end_ && !done_) {
            const char c = *p_++;
            if (overflow_ > 0) {
                SkipOverflow(c);
                continue;
            }
            switch (c) {
            case '{': OpenGroup(); break;
            case '}': CloseGroup(); break;
            case '\\': ControlWord(); break;
            case '\r':
            case '\n': break; // line breaks of the file are not text
            default: Literal(static_cast<unsigned char>(c)); break;
            }
        }
        // Input cut off before its closing brace still has text waiting here.
        Flush();
        // A stream ends with the mark of its last paragraph: the empty paragraph after it is not text.
        if (doc_.paragraphs.size() > 1 && doc_.paragraphs.back().runs.empty() && lastWasPar_)
            doc_.paragraphs.pop_back();
        return std::move(doc_);
    }

private:
    // The reference points into a vector: do not hold it across OpenGroup or CloseGroup.
    GroupState& State() { return stack_.back(); }

    // Passes over groups nested deeper than the limit, only counting braces. The brace that went
    // over the limit counts as 1, so normal reading resumes right after its partner.
    void SkipOverflow(char c) {
        if (c == '\\' && p_ < end_)
            ++p_; // an escaped brace does not count
        else if (c == '{')
            ++overflow_;
        else if (c == '}')
            --overflow_;
    }

    void OpenGroup() {
        Flush();
        skip_ = 0;
        if (int(stack_.size()) >= TRtfDocument::kMaxDepth) {
            overflow_ = 1;
            return;
        }
        stack_.push_back(stack_.back());
    }

    void CloseGroup() {
        Flush();
        skip_ = 0;
        // Covers a font entry closed without its ';'. After a proper ';' the index is already -1
        // and this stores nothing.
        if (State().dest == Dest::FontTable)
            FinishFont();
        if (stack_.size() <= 1) {
            done_ = true; // the document's own group is closed: the rest is not RTF
            return;
        }
        stack_.pop_back();
    }

    void Literal(unsigned char c) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        switch (State().dest) {
        case Dest::Skip: return;
        case Dest::ColourTable:
            if (c == ';')
                FinishColour();
            return;
        case Dest::FontTable:
            if (c == ';') {
                // The name is still raw bytes at this point; Flush decodes it into fontEntry_, and
                // only then can FinishFont store it.
                Flush();
                FinishFont();
            } else {
                pending_.append(char(c));
            }
            return;
        case Dest::Text:
            if (c == '\t') {
                Flush();
                Emit(QStringLiteral("\t"));
            } else {
                // Bytes are collected rather than decoded singly, because a double-byte character
                // may arrive in two pieces, such as \'d6\'d0, which only together give 中 in GBK.
                pending_.append(char(c));
            }
            return;
        }
    }

    // Code page for the pending bytes: that of the current font's charset, or inside the font
    // table that of the entry being read, so a font's name is decoded by its own \fcharset. With a
    // font of charset 134, bytes are read as GBK even when the document says 1252.
    int CurrentCodePage() {
        const GroupState& s = State();
        if (s.dest == Dest::FontTable)
            return CodePageOfCharset(fontEntry_.charset, codePage_);
        const auto it = fonts_.find(s.font < 0 ? defaultFont_ : s.font);
        return it == fonts_.end() ? codePage_ : CodePageOfCharset(it->second.charset, codePage_);
    }

    // Decodes the pending bytes under the current state. Call it before changing the font, the
    // code page, a style or the stack, or earlier text takes on the later setting.
    void Flush() {
        if (pending_.isEmpty())
            return;
        const QString text = Decode(pending_, CurrentCodePage());
        // Cleared before Emit, so the same bytes cannot go out twice.
        pending_.clear();
        Emit(text);
    }

    void Emit(QString text) {
        // Control characters are not text of an editor; the paragraph separator is a line break.
        text.removeIf([](QChar c) { return c.unicode() < 0x20 && c != u'\t'; });
        // A paragraph separator inside a run would make a new block in the editor, while the model
        // keeps one entry per paragraph.
        text.replace(QChar(QChar::ParagraphSeparator), QChar(QChar::LineSeparator));
        if (text.isEmpty())
            return;
        GroupState& s = State();
        if (s.dest == Dest::FontTable) {
            fontEntry_.name += text;
            return;
        }
        if (s.dest != Dest::Text)
            return;
        TRtfDocument::Run run;
        // A font number missing from the table leaves the run's font name empty, which
        // ToTextDocument takes as "set no family".
        if (auto it = fonts_.find(s.font < 0 ? defaultFont_ : s.font); it != fonts_.end())
            run.font = it->second.name;
        run.pointSize = s.halfPoints / 2.0;
        run.bold = s.bold;
        run.italic = s.italic;
        run.underline = s.underline;
        // Index 0 is the automatic colour, and an index past the table is ignored; both leave the
        // run without a colour of its own.
        if (s.colour > 0 && s.colour < int(colours_.size()))
            run.colour = colours_[std::size_t(s.colour)];
        TRtfDocument::Paragraph& para = doc_.paragraphs.back();
        // Alignment is kept per group but applied per paragraph, so the last text emitted decides
        // it until NewParagraph sets the final value.
        para.alignment = s.alignment;
        lastWasPar_ = false;
        if (!para.runs.empty() && para.runs.back().SameStyle(run)) {
            para.runs.back().text += text;
        } else {
            run.text = text;
            para.runs.push_back(std::move(run));
        }
    }

    // Ends the current paragraph and opens the next with the same alignment, as RTF carries
    // paragraph properties over until \pard. Setting it on the finished paragraph also covers one
    // without text.
    void NewParagraph() {
        Flush();
        if (State().dest != Dest::Text)
            return;
        doc_.paragraphs.back().alignment = State().alignment;
        doc_.paragraphs.emplace_back();
        doc_.paragraphs.back().alignment = State().alignment;
        lastWasPar_ = true;
    }

    // Stores the entry under its \f number, if one was given, and resets for the next. A number
    // used twice keeps the later entry.
    void FinishFont() {
        if (fontIndex_ >= 0) {
            fontEntry_.name = fontEntry_.name.trimmed();
            fonts_[fontIndex_] = fontEntry_;
        }
        fontIndex_ = -1;
        fontEntry_ = {};
    }

    // Called at each ';' of the table. An entry without components is stored as "no colour", not
    // black, so the usual leading ';' takes index 0 and the first real colour gets index 1.
    void FinishColour() {
        if (colourSet_)
            colours_.push_back(QColor(red_, green_, blue_));
        else
            colours_.push_back(std::nullopt);
        red_ = green_ = blue_ = 0;
        colourSet_ = false;
    }

    // After a backslash.
    void ControlWord() {
        if (p_ >= end_)
            return;
        const char first = *p_;
        if (!std::isalpha(static_cast<unsigned char>(first))) {
            ++p_;
            ControlSymbol(first);
            return;
        }
        QByteArray word;
        while (p_ < end_ && std::isalpha(static_cast<unsigned char>(*p_))) {
            if (word.size() < kMaxControlWord)
                word.append(*p_);
            ++p_;
        }
        bool hasParam = false;
        bool negative = false;
        long long param = 0;
        // A minus counts as a sign only when a digit follows; otherwise it stays in the input as
        // text.
        if (p_ < end_ && *p_ == '-' && p_ + 1 < end_ && std::isdigit(static_cast<unsigned char>(p_[1]))) {
            negative = true;
            ++p_;
        }
        while (p_ < end_ && std::isdigit(static_cast<unsigned char>(*p_))) {
            hasParam = true;
            // Stops adding digits long before long long could overflow; the clamp below then
            // brings the value into int range. Further digits are still consumed so they do not
            // turn up as text.
            if (param < 100000000000LL)
                param = param * 10 + (*p_ - '0');
            ++p_;
        }
        // One space after a control word is its delimiter and not text; a second space would be.
        if (p_ < end_ && *p_ == ' ')
            ++p_;
        const int value = int(std::clamp<long long>(negative ? -param : param, INT32_MIN + 1LL, INT32_MAX));
        Word(word, hasParam, value);
    }

    void ControlSymbol(char c) {
        switch (c) {
        case '\'': {
            // Two hex digits; a broken escape is dropped with the digits it has.
            int v = 0;
            int digits = 0;
            while (digits < 2 && p_ < end_ && std::isxdigit(static_cast<unsigned char>(*p_))) {
                v = v * 16 + QByteArray(1, *p_).toInt(nullptr, 16);
                ++p_;
                ++digits;
            }
            if (digits < 2)
                v = -1;
            if (v >= 0) {
                // An escaped byte counts as one unit of fallback, like a plain one.
                if (skip_ > 0)
                    --skip_;
                else if (State().dest == Dest::Text || State().dest == Dest::FontTable)
                    pending_.append(char(v));
            }
            return;
        }
        case '\\':
        case '{':
        case '}': Literal(static_cast<unsigned char>(c)); return;
        case '*':
            Flush();
            // The rest of the group is dropped whatever word follows the star. Nothing turns Skip
            // off again inside the group; only its closing brace restores the outer destination.
            State().dest = Dest::Skip;
            return;
        case '~': Unicode(0x00A0); return;
        case '_': Unicode(0x2011); return;
        case '\r':
        case '\n': Counted([this] { NewParagraph(); }); return;
        default: return; // \- optional hyphen, \| \: and the like
        }
    }

    // A control word stands for one fallback byte after \uN.
    template <typename F>
    void Counted(F&& f) {
        if (skip_ > 0) {
            --skip_;
            return;
        }
        f();
    }

    void Unicode(int unit) {
        Counted([&] {
            Flush();
            Emit(QString(QChar(char16_t(unit))));
        });
    }

    void Word(const QByteArray& w, bool hasParam, int value) {
        GroupState& s = State();
        // A toggle without a number switches on: \b and \b1 are bold, \b0 is not.
        const bool on = !hasParam || value != 0;
        if (w == "u") {
            Flush();
            skip_ = 0;
            Emit(QString(QChar(char16_t(value < 0 ? value + 65536 : value))));
            skip_ = s.uc;
            return;
        }
        if (skip_ > 0) {
            --skip_;
            return;
        }
        // Destinations whose text is not the document's.
        static const char* const skipped[] = {
            "stylesheet", "info",    "pict",      "object",  "header",  "headerl",  "headerr",   "headerf",
            "footer",     "footerl", "footerr",   "footerf", "footnote", "fldinst", "xe",        "tc",
            "listtable",  "listoverridetable",    "rsidtbl", "generator", "themedata", "colorschememapping",
            "latentstyles", "datastore", "xmlnstbl", "mmathPr", "filetbl", "revtbl",  "pn",        "annotation",
            "atnid",      "atnauthor", "private",  "bkmkstart", "bkmkend", "shp", "nonshppict", "txe", "template"};
        for (const char* d : skipped)
            if (w == d) {
                Flush();
                s.dest = Dest::Skip;
                return;
            }
        if (w == "bin") {
            // Binary data: its bytes are not RTF.
            Flush();
            // Jumping over the data keeps braces and backslashes in it from being parsed. This
            // stands before the Skip test because binary data usually sits in skipped groups such
            // as pictures. The length is held between 0 and the bytes left.
            const qsizetype n = std::min<qsizetype>(std::max(value, 0), end_ - p_);
            p_ += n;
            return;
        }
        // Properties and tables inside a skipped group have no effect; without this, \plain or
        // \fonttbl there could disturb the reader's state.
        if (s.dest == Dest::Skip)
            return;
        if (w == "fonttbl") {
            Flush();
            s.dest = Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            Flush();
            s.dest = Dest::ColourTable;
            // Colours are addressed by position, so a new table has to start again from index 0.
            colours_.clear();
            return;
        }
        if (s.dest == Dest::ColourTable) {
            if (w == "red")
                red_ = std::clamp(value, 0, 255), colourSet_ = true;
            else if (w == "green")
                green_ = std::clamp(value, 0, 255), colourSet_ = true;
            else if (w == "blue")
                blue_ = std::clamp(value, 0, 255), colourSet_ = true;
            return;
        }
        if (s.dest == Dest::FontTable) {
            if (w == "f") {
                // A new \f number also ends an entry that had no ';', so its name is not joined to
                // the next one.
                Flush();
                if (fontIndex_ >= 0)
                    FinishFont();
                fontIndex_ = value;
            } else if (w == "fcharset") {
                Flush();
                fontEntry_.charset = value;
            } else if (w == "uc") {
                s.uc = std::clamp(value, 0, 8);
            }
            return;
        }
        // Properties change how the next bytes decode: what came before goes out first.
        Flush();
        if (w == "par" || w == "sect" || w == "page" || w == "row")
            NewParagraph();
        else if (w == "line")
            Emit(QString(QChar(QChar::LineSeparator)));
        else if (w == "tab" || w == "cell")
            Emit(QStringLiteral("\t"));
        else if (w == "emdash")
            Emit(QString(QChar(0x2014)));
        else if (w == "endash")
            Emit(QString(QChar(0x2013)));
        else if (w == "bullet")
            Emit(QString(QChar(0x2022)));
        else if (w == "lquote")
            Emit(QString(QChar(0x2018)));
        else if (w == "rquote")
            Emit(QString(QChar(0x2019)));
        else if (w == "ldblquote")
            Emit(QString(QChar(0x201C)));
        else if (w == "rdblquote")
            Emit(QString(QChar(0x201D)));
        else if (w == "uc")
            s.uc = std::clamp(value, 0, 8);
        else if (w == "ansicpg")
            codePage_ = value;
        else if (w == "deff")
            defaultFont_ = value;
        else if (w == "plain") {
            // \plain resets character properties only. The destination, the alignment and the
            // fallback count are put back, as they are not character formatting.
            const GroupState keep = s;
            s = GroupState{};
            s.dest = keep.dest;
            s.alignment = keep.alignment;
            s.uc = keep.uc;
        } else if (w == "pard")
            s.alignment = TRtfDocument::Alignment::Left;
        else if (w == "ql")
            s.alignment = TRtfDocument::Alignment::Left;
        else if (w == "qc")
            s.alignment = TRtfDocument::Alignment::Centre;
        else if (w == "qr")
            s.alignment = TRtfDocument::Alignment::Right;
        else if (w == "qj")
            s.alignment = TRtfDocument::Alignment::Justify;
        else if (w == "b")
            s.bold = on;
        else if (w == "i")
            s.italic = on;
        else if (w == "ul" || w == "uld" || w == "uldb" || w == "uldash" || w == "ulw" || w == "ulth" ||
                 w == "ulwave")
            s.underline = on;
        else if (w == "ulnone")
            s.underline = false;
        else if (w == "fs")
            s.halfPoints = std::clamp(value, 0, kMaxFontSizeHalfPoints);
        else if (w == "f")
            s.font = value;
        else if (w == "cf")
            s.colour = std::max(value, 0);
        // every other control word changes nothing this reader keeps
    }

    const QByteArray in_; // held here: p_ and end_ point into it
    const char* p_;
    const char* end_;
    TRtfDocument doc_;
    std::vector<GroupState> stack_;
    std::map<int, FontEntry> fonts_;
    // Indexed by \cf; an empty optional is an automatic entry.
    std::vector<std::optional<QColor>> colours_;
    // Raw text bytes not decoded yet, all belonging to the current group state.
    QByteArray pending_;
    // The font table entry being read; fontIndex_ is its number, or -1 while none has been given.
    FontEntry fontEntry_;
    int fontIndex_ = -1;
    int defaultFont_ = 0;
    int codePage_ = 1252;
    int skip_ = 0;
    // Open braces beyond the depth limit; above 0, nothing but braces is looked at.
    int overflow_ = 0;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colourSet_ = false;
    // True from a paragraph break until the next text; Run uses it to tell the empty paragraph
    // after a final \par.
    bool lastWasPar_ = false;
    bool done_ = false;
};

// Text and font names: ASCII as it is, the rest as \uN with '?' for readers without Unicode.
void AppendText(QByteArray& out, const QString& text) {
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out.append('\\').append(char(u));
        } else if (u == '\t') {
            out.append("\\tab ");
        } else if (u == QChar::LineSeparator || u == QChar::ParagraphSeparator || u == '\n') {
            out.append("\\line ");
        } else if (u < 0x20) {
            continue;
        } else if (u < 0x80) {
            out.append(char(u));
        } else {
            out.append("\\u").append(QByteArray::number(int(std::int16_t(u)))).append('?');
        }
    }
}

TRtfDocument::Alignment AlignmentOf(Qt::Alignment a) {
    const Qt::Alignment h = a & Qt::AlignHorizontal_Mask;
    if (h & Qt::AlignHCenter)
        return TRtfDocument::Alignment::Centre;
    if (h & (Qt::AlignRight | Qt::AlignTrailing))
        return TRtfDocument::Alignment::Right;
    if (h & Qt::AlignJustify)
        return TRtfDocument::Alignment::Justify;
    return TRtfDocument::Alignment::Left;
}

// AlignAbsolute keeps left and right as they are in a right-to-left paragraph, where Qt would
// otherwise swap them.
Qt::Alignment QtAlignment(TRtfDocument::Alignment a) {
    switch (a) {
    case TRtfDocument::Alignment::Centre: return Qt::AlignHCenter;
    case TRtfDocument::Alignment::Right: return Qt::AlignRight | Qt::AlignAbsolute;
    case TRtfDocument::Alignment::Justify: return Qt::AlignJustify;
    case TRtfDocument::Alignment::Left: break;
    }
    return Qt::AlignLeft | Qt::AlignAbsolute;
}

// Font 0 of every table written, and so the \deff0 default; runs without a font name refer to it.
const QString kDefaultFont = QStringLiteral("宋体");

} // namespace

// Compares everything but the text; a style field added to Run has to be added here, or runs that
// differ in it will be merged.
bool TRtfDocument::Run::SameStyle(const Run& o) const {
    return font == o.font && pointSize == o.pointSize && bold == o.bold && italic == o.italic &&
           underline == o.underline && colour == o.colour;
}

QString TRtfDocument::Paragraph::Text() const {
    QString t;
    for (const Run& r : runs)
        t += r.text;
    return t;
}

// Returns nothing when the input is too large or does not open as RTF. Past the opening there is
// no failure: damaged content yields whatever could be read.
std::optional<TRtfDocument> TRtfDocument::Parse(const QByteArray& rtf) {
    if (rtf.size() > kMaxInput)
        return std::nullopt;
    qsizetype start = 0;
    // A byte-order mark or blank before the group is tolerated.
    if (rtf.startsWith("\xEF\xBB\xBF"))
        start = 3;
    while (start < rtf.size() && QChar::isSpace(uchar(rtf[start])))
        ++start;
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return std::nullopt;
    Reader reader(rtf.mid(start + 1)); // inside the document's group
    return reader.Run();
}

QString TRtfDocument::PlainText() const {
    QStringList lines;
    for (const Paragraph& p : paragraphs)
        lines << p.Text();
    // Soft line breaks inside a paragraph come out as '\n' as well, so they can't be told from
    // paragraph ends in the result.
    QString text = lines.join(QLatin1Char('\n'));
    text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
    return text;
}

// Accepts RTF or plain text. Input above the size limit gives an empty string.
QString TRtfDocument::PlainText(const QByteArray& bytes) {
    if (const auto doc = Parse(bytes))
        return doc->PlainText();
    if (bytes.size() > kMaxInput)
        return {};
    // Stateless makes a character cut off at the end count as an error instead of being held for a
    // next call, so such input goes to GBK too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        text = gbk::Decode(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// Turns each text block into a paragraph and its fragments into runs. The result has at least one
// paragraph.
TRtfDocument TRtfDocument::FromTextDocument(const QTextDocument& doc) {
    TRtfDocument out;
    // Text in the editor's default font is written with that font: other readers have other defaults.
    const QFont base = doc.defaultFont();
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        Paragraph para;
        para.alignment = AlignmentOf(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            const QTextCharFormat f = fragment.charFormat();
            Run run;
            run.text = fragment.text();
            const QStringList families = f.fontFamilies().toStringList();
            run.font = families.isEmpty() ? QString() : families.front();
            if (run.font.isEmpty())
                run.font = base.family();
            // A default font set in pixels reports -1 points; this becomes 0, meaning no size.
            run.pointSize = f.fontPointSize() > 0 ? f.fontPointSize() : std::max(base.pointSizeF(), 0.0);
            // The model knows only bold or not: DemiBold and heavier count as bold, Medium does
            // not.
            run.bold = f.fontWeight() > QFont::Medium;
            run.italic = f.fontItalic();
            run.underline = f.fontUnderline();
            if (f.foreground().style() != Qt::NoBrush)
                run.colour = f.foreground().color();
            if (!para.runs.empty() && para.runs.back().SameStyle(run))
                para.runs.back().text += run.text;
            else
                para.runs.push_back(std::move(run));
        }
        out.paragraphs.push_back(std::move(para));
    }
    if (out.paragraphs.empty())
        out.paragraphs.emplace_back();
    return out;
}

// Replaces the document's content. Font, size and colour are set only where the run has them, so
// the rest follows the editor's defaults.
void TRtfDocument::ToTextDocument(QTextDocument& doc) const {
    doc.clear();
    QTextCursor cursor(&doc);
    bool first = true;
    for (const Paragraph& para : paragraphs) {
        // A cleared document already has one block, which takes the first paragraph; inserting
        // before it would leave a blank line on top.
        if (!first)
            cursor.insertBlock();
        first = false;
        QTextBlockFormat bf = cursor.blockFormat();
        bf.setAlignment(QtAlignment(para.alignment));
        cursor.setBlockFormat(bf);
        for (const Run& run : para.runs) {
            QTextCharFormat f;
            if (!run.font.isEmpty())
                f.setFontFamilies(QStringList{run.font});
            if (run.pointSize > 0)
                f.setFontPointSize(run.pointSize);
            f.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            f.setFontItalic(run.italic);
            f.setFontUnderline(run.underline);
            if (run.colour)
                f.setForeground(*run.colour);
            cursor.insertText(run.text, f);
        }
    }
    doc.setModified(false);
}

// Writes the body first, because the font and colour tables that must precede it are filled as
// runs ask for their indexes. The parts are joined at the end.
QByteArray TRtfDocument::ToRtf() const {
    QStringList fonts{kDefaultFont};
    std::vector<QColor> colours;
    auto fontIndex = [&](const QString& name) {
        if (name.isEmpty())
            return 0;
        qsizetype i = fonts.indexOf(name);
        if (i < 0) {
            fonts << name;
            i = fonts.size() - 1;
        }
        return int(i);
    };
    // Returns a position from 1, since 0 is the automatic entry. Comparing rgb() ignores alpha,
    // which the table cannot hold.
    auto colourIndex = [&](const QColor& c) {
        for (std::size_t i = 0; i < colours.size(); ++i)
            if (colours[i].rgb() == c.rgb())
                return int(i) + 1;
        colours.push_back(c);
        return int(colours.size());
    };
    QByteArray body;
    for (const Paragraph& para : paragraphs) {
        body.append("\\pard");
        switch (para.alignment) {
        case Alignment::Centre: body.append("\\qc"); break;
        case Alignment::Right: body.append("\\qr"); break;
        case Alignment::Justify: body.append("\\qj"); break;
        case Alignment::Left: break;
        }
        for (const Run& run : para.runs) {
            // \plain clears the previous run's style, so each run only states what it switches on.
            // The paragraph's alignment survives it.
            body.append("\\plain\\f").append(QByteArray::number(fontIndex(run.font)));
            // RTF takes whole half points: 10.5 pt becomes \fs21, and finer sizes are rounded.
            if (run.pointSize > 0)
                body.append("\\fs").append(QByteArray::number(qRound(run.pointSize * 2)));
            if (run.bold)
                body.append("\\b");
            if (run.italic)
                body.append("\\i");
            if (run.underline)
                body.append("\\ul");
            if (run.colour)
                body.append("\\cf").append(QByteArray::number(colourIndex(*run.colour)));
            // Ends the last control word. Without it, text starting with a digit would be read as
            // its parameter and a leading space would be lost.
            body.append(' ');
            AppendText(body, run.text);
        }
        // Written after the last paragraph as well; the reader drops the empty paragraph this
        // creates, so the count survives a round trip.
        body.append("\\par\r\n");
    }
    QByteArray out("{\\rtf1\\ansi\\ansicpg936\\deff0\\deflang1033\\deflangfe2052{\\fonttbl");
    for (qsizetype i = 0; i < fonts.size(); ++i) {
        out.append("{\\f").append(QByteArray::number(i)).append("\\fnil\\fcharset134 ");
        // Font names in the code page of their charset, as every reader of font tables expects.
        const QByteArray name = gbk::Encode(fonts[i]);
        for (const char c : name) {
            const auto u = static_cast<unsigned char>(c);
            // Besides non-ASCII bytes, the characters with a meaning in the table are escaped: a
            // bare ';' would end the name early.
            if (u >= 0x80 || c == '\\' || c == '{' || c == '}' || c == ';')
                out.append("\\'").append(QByteArray::number(u, 16).rightJustified(2, '0'));
            else
                out.append(c);
        }
        out.append(";}");
    }
    // The lone ';' is the automatic colour at index 0, which moves the first collected colour to
    // index 1 as colourIndex assumes.
    out.append("}\r\n{\\colortbl ;");
    for (const QColor& c : colours)
        out.append("\\red")
            .append(QByteArray::number(c.red()))
            .append("\\green")
            .append(QByteArray::number(c.green()))
            .append("\\blue")
            .append(QByteArray::number(c.blue()))
            .append(';');
    out.append("}\r\n\\viewkind4\\uc1 ");
    out.append(body);
    out.append("}\r\n");
    return out;
}

// Fills the editor from RTF or plain text and leaves it unmodified either way, so loading does not
// count as an edit.
void TRtfDocument::Load(const QByteArray& bytes, QTextDocument& doc) {
    if (const auto rtf = Parse(bytes)) {
        rtf->ToTextDocument(doc);
        return;
    }
    doc.setPlainText(PlainText(bytes));
    doc.setModified(false);
}

QByteArray TRtfDocument::Save(const QTextDocument& doc) { return FromTextDocument(doc).ToRtf(); }

} // namespace ruvo
