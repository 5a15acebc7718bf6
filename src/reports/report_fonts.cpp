/*
 * Maps template font names to installed families, builds fonts at device pixel size and breaks
 * memo text into visual lines. The measurer's methods go through Get, which builds a font and its
 * metrics on first use and keeps them under a key of the font's attributes. Units differ:
 * LineHeight returns layout units, Advance device pixels, and Wrap takes layout units and converts
 * them.
 */
#include "report_fonts.h"

#include <QTextLayout>
#include <QTextOption>

#include <cmath>

namespace ruvo {

namespace {

const QString kSong = QStringLiteral("AR PL UMing CN");
const QString kHei = QStringLiteral("WenQuanYi Micro Hei");
const QString kKai = QStringLiteral("AR PL UKai CN");

// CRLF must be replaced before lone CR, or one Windows line break would give two breaks. Empty
// text gives one empty paragraph.
QStringList SplitParagraphs(const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    return t.split(u'\n');
}

} // namespace

QStringList ReportFontFamilies(const QString& templateName) {
    const QString n = templateName.trimmed();
    const auto is = [&](std::initializer_list<const char16_t*> names) {
        for (const char16_t* name : names)
            if (n.compare(QStringView(name), Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    // A blank name takes this branch, so the result has at least one family.
    if (n.isEmpty() || is({u"宋体", u"SimSun", u"新宋体", u"NSimSun", u"仿宋", u"仿宋_GB2312", u"FangSong", u"宋体-方正超大字符集"}))
        return {kSong};
    if (is({u"黑体", u"SimHei", u"微软雅黑", u"Microsoft YaHei"}))
        return {kHei, kSong};
    if (is({u"楷体", u"楷体_GB2312", u"KaiTi", u"KaiTi_GB2312"}))
        return {kKai, kSong};
    return {n, kSong};
}

QFont ReportQFont(const TReportFont& f) {
    QFont font;
    font.setFamilies(ReportFontFamilies(f.name));
    // A height of 12 gives 12 * 6.25 = 75 pixels. The floor of 1 is needed because Qt rejects
    // pixel sizes of zero or less.
    font.setPixelSize(std::max(1, int(std::lround(f.height * kReportDeviceScale))));
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setUnderline(f.underline);
    font.setStrikeOut(f.strikeOut);
    // Outlines scale linearly, so the measured widths are the drawn widths at any resolution.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

TTextMeasurer::Entry& TTextMeasurer::Get(const TReportFont& font) {
    const QString key = QStringLiteral("%1|%2|%3%4%5%6")
                            .arg(font.name)
                            .arg(font.height)
                            .arg(int(font.bold))
                            .arg(int(font.italic))
                            .arg(int(font.underline))
                            .arg(int(font.strikeOut));
    // The lookup inserts an empty slot for a new key. Entries live on the heap, so a returned
    // reference survives a rehash.
    auto& slot = cache_[key];
    if (!slot) {
        slot = std::make_shared<Entry>();
        slot->font = ReportQFont(font);
        slot->metrics = std::make_unique<QFontMetricsF>(slot->font);
    }
    return *slot;
}

double TTextMeasurer::LineHeight(const TReportFont& font) { return Get(font).metrics->height() / kReportDeviceScale; }

double TTextMeasurer::Advance(const QString& line, const TReportFont& font) {
    return Get(font).metrics->horizontalAdvance(line);
}

QStringList TTextMeasurer::Wrap(const QString& text, const TReportFont& font, double width, bool wordWrap) {
    QStringList lines;
    Entry& e = Get(font);
    const double limit = width * kReportDeviceScale;
    for (const QString& paragraph : SplitParagraphs(text)) {
        // Empty paragraphs stay as blank lines, and a width of zero or less turns wrapping off.
        if (!wordWrap || limit <= 0 || paragraph.isEmpty() || e.metrics->horizontalAdvance(paragraph) <= limit) {
            lines << paragraph;
            continue;
        }
        QTextLayout layout(paragraph, e.font);
        QTextOption option;
        // A single word wider than the limit is broken inside instead of running over.
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(limit);
            QString piece = paragraph.mid(line.textStart(), line.textLength());
            // Spaces at a wrap point would otherwise count as part of the line.
            while (piece.endsWith(u' '))
                piece.chop(1);
            lines << piece;
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace ruvo
