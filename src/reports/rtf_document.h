#pragma once
// Rich text of the explanations ("ATemp.zb", "ATemp.tb", "模板数据/招标说明.rtf"): the RTF that the
// explanation editors read and write. The reader takes what peers and Windows editors produce
// (fonts, sizes, colours, bold, italic, underline, alignment, paragraphs, \uN, \'hh in the document's
// or the font's code page) and skips everything else; the writer produces the same subset with
// non-ASCII text as \uN. Outside input: nesting, sizes and truncation are all bounded.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <optional>
#include <vector>

class QTextDocument;

namespace ruvo {

class TRtfDocument {
public:
    struct Run {
        QString text;       // tabs as '\t', \line as U+2028
        QString font;       // empty: the document's default
        double pointSize = 0; // 0: the document's default
        bool bold = false;
        bool italic = false;
        bool underline = false;
        std::optional<QColor> colour; // none: automatic
        bool SameStyle(const Run& other) const;
    };
    enum class Alignment { Left, Centre, Right, Justify };
    struct Paragraph {
        Alignment alignment = Alignment::Left;
        std::vector<Run> runs;
        QString Text() const;
    };

    // Nesting deeper than this is read as text-less (its groups are skipped).
    static constexpr int kMaxDepth = 64;
    // Larger input is refused: no explanation comes anywhere near it.
    static constexpr qsizetype kMaxInput = 64 * 1024 * 1024;

    std::vector<Paragraph> paragraphs; // at least one after Parse

    // Nothing when the bytes are not RTF (no "{\rtf" at the start) or too large; truncated or odd RTF
    // gives what could be read.
    static std::optional<TRtfDocument> Parse(const QByteArray& rtf);
    // Text of the paragraphs joined with "\n"; bytes that are not RTF are taken as plain text
    // (UTF-8 when valid, else GBK).
    static QString PlainText(const QByteArray& bytes);
    QString PlainText() const;

    // Between the model and an editor's document.
    static TRtfDocument FromTextDocument(const QTextDocument& doc);
    void ToTextDocument(QTextDocument& doc) const;
    QByteArray ToRtf() const;

    // The editor's round: bytes into a document (RTF, or plain text as PlainText takes it) and back.
    static void Load(const QByteArray& bytes, QTextDocument& doc);
    static QByteArray Save(const QTextDocument& doc);
};

} // namespace ruvo
