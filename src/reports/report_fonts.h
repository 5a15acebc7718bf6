#pragma once
// Fonts of the reports and the measuring of memo texts. Templates name Windows fonts; each maps to a
// Debian font that has the Chinese glyphs, and the same font measures the text at layout time and
// draws it, so what the layout wraps is what the PDF shows.

#include "report_template.h"

#include <QFont>
#include <QFontMetricsF>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>

namespace ruvo {

// Drawing resolution of the renderer; the layout measures at the same pixel sizes.
constexpr double kReportDeviceDpi = 600;
constexpr double kReportDeviceScale = kReportDeviceDpi / 96.0; // device pixels per layout unit

// The installed family for a template's font name: 宋体/SimSun → "AR PL UMing CN",
// 黑体/SimHei → "WenQuanYi Micro Hei", 楷体/KaiTi → "AR PL UKai CN"; Latin fonts keep their name with
// the 宋体 replacement behind them for Chinese characters.
QStringList ReportFontFamilies(const QString& templateName);

// The font at the renderer's device pixel size.
QFont ReportQFont(const TReportFont& font);

// Measures and wraps texts; caches the metrics of each font in use.
class TTextMeasurer {
public:
    // Line height in layout units (the font's height plus the memo's line spacing is added by callers).
    double LineHeight(const TReportFont& font);
    // Visual lines of `text` within `width` layout units: explicit line breaks always start a line;
    // with `wordWrap` a paragraph wider than `width` breaks where the script allows (anywhere between
    // Chinese characters, between words in Latin text).
    QStringList Wrap(const QString& text, const TReportFont& font, double width, bool wordWrap);
    // Width of one line in device pixels.
    double Advance(const QString& line, const TReportFont& font);

private:
    struct Entry {
        QFont font;
        std::unique_ptr<QFontMetricsF> metrics;
    };
    Entry& Get(const TReportFont& font);
    QHash<QString, std::shared_ptr<Entry>> cache_;
};

} // namespace ruvo
