#pragma once
// Report templates: the page, band and view model of a ".fr3" file and its reader. Templates come from
// outside (edited by users, shipped by others), so the reader keeps what it understands, skips the
// rest with a log line and never trusts a number it reads.

#include "error.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace ruvo {

// Every length of a band or view is in the layout's units: pixels at 96 per inch (3.7795 per mm).
constexpr double kReportUnitsPerMm = 96.0 / 25.4;

enum class TBandKind { ReportTitle, PageHeader, ColumnHeader, MasterData, DetailData, Footer, PageFooter, ReportSummary };
enum class TViewKind { Memo, Line, Shape, Picture };
enum class THAlign { Left, Right, Center, Block };
enum class TVAlign { Top, Bottom, Center };
enum class TStretchMode { DontStretch, ActualHeight, MaxHeight };
enum class TShapeKind { Rectangle, RoundRectangle, Ellipse, Triangle, Diagonal1, Diagonal2 };

struct TReportFont {
    QString name = QStringLiteral("宋体");
    double height = 13; // pixel height of the characters (the template's Font.Height, sign dropped)
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    QColor color = Qt::black;
};

struct TReportFrame {
    enum Side { Left = 1, Right = 2, Top = 4, Bottom = 8 };
    int sides = 0;
    double width = 1;
    QColor color = Qt::black;
};

struct TDisplayFormat {
    enum class Kind { Text, Numeric };
    Kind kind = Kind::Text;
    QString formatStr; // "%2.2f", "%2.2n", "%g", "%d", or a picture such as "#,##0.00"
};

// A memo's look while its condition holds (FastReport's Highlight): bold division rows, marked cells.
struct THighlight {
    QString condition; // empty: never
    TReportFont font;  // starts as the memo's font; the template's Highlight.Font.* attributes change it
    QColor fill;       // invalid: the memo's own fill
};

struct TReportView {
    TViewKind kind = TViewKind::Memo;
    QString name;
    QRectF rect; // relative to the band
    TReportFrame frame;
    QColor fill; // invalid: transparent
    // Memo
    QString text;
    TReportFont font;
    THAlign hAlign = THAlign::Left;
    TVAlign vAlign = TVAlign::Top;
    bool wordWrap = true;
    TStretchMode stretch = TStretchMode::DontStretch;
    bool hideZeros = false;
    bool allowExpressions = true; // false: the text prints as it is, brackets included
    TDisplayFormat format;
    THighlight highlight;
    double gapX = 2;
    double gapY = 1;
    double lineSpacing = 2;
    // Line
    bool diagonal = false;
    // Shape
    TShapeKind shape = TShapeKind::Rectangle;
    // Picture
    QImage picture;
    bool keepAspect = true;
    bool stretchPicture = true;
};

struct TReportBand {
    TBandKind kind = TBandKind::MasterData;
    QString name;
    double top = 0;
    double height = 0;
    bool stretched = false;
    bool allowSplit = false;
    bool startNewPage = false;
    bool printOnFirstPage = true;
    QString dataSetName; // data bands
    QString filter;      // data bands: a row prints only while this condition holds; empty: every row
    int rowCount = 0;    // data band without a dataset: prints this many times
    std::vector<TReportView> views;
};

struct TReportPage {
    QString name;
    double paperWidth = 210; // mm, as printed (already turned for landscape)
    double paperHeight = 297;
    int paperSize = 9;
    bool landscape = false;
    double leftMargin = 10;
    double rightMargin = 10;
    double topMargin = 10;
    double bottomMargin = 10;
    std::vector<TReportBand> bands; // in the order of their Top on the page

    double WidthUnits() const { return paperWidth * kReportUnitsPerMm; }
    double HeightUnits() const { return paperHeight * kReportUnitsPerMm; }
};

struct TReportTemplate {
    std::vector<TReportPage> pages;
    // Variables the template declares, with their expressions.
    std::vector<std::pair<QString, QString>> variables;
    // "Element Name" of every object left out, for the log and for tests.
    QStringList skipped;
};

// A template that does not parse: where (1-based line and column in characters) and why. The
// message names the source, the line and the column.
class TTemplateError : public Error {
public:
    TTemplateError(const QString& message, int line, int column, QString reason)
        : Error(message), line_(line), column_(column), reason_(std::move(reason)) {}
    int Line() const { return line_; }
    int Column() const { return column_; }
    const QString& Reason() const { return reason_; }

private:
    int line_;
    int column_;
    QString reason_;
};

// Reads a template from its bytes (UTF-8, or GBK when declared so or when the bytes are not UTF-8).
// `source` names the file in messages. Throws TTemplateError when the bytes are not a report template at all;
// objects outside the supported set are skipped and logged.
TReportTemplate ReadReportTemplate(const QByteArray& bytes, const QString& source = {});
// Reads the file; throws Error when it cannot be read or is not a template.
TReportTemplate LoadReportTemplate(const QString& path);

// Pixel height of a font given in points, as templates that store Font.Size mean it.
double FontPointsToUnits(double points);

} // namespace ruvo
