/*
 * Turns the XML of a report template into the page, band and view model. LoadReportTemplate reads
 * the bytes; ReadReportTemplate brings them to a form the XML loader accepts, parses them and
 * walks the root's children; ReadPage calls ReadBand, which calls one reader per kind of view.
 * Numbers, flags and colours go through small helpers that supply a fallback for missing or
 * unreadable input, so a bad attribute costs a default and not the whole template. The template
 * under construction is passed down by reference so that any level can record an object it leaves
 * out, and LoadReportTemplate logs that list once reading has succeeded.
 */
#include "report_template.h"

#include "error.h"
#include "gbk_codec.h"
#include "log.h"
#include "xml_document.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace ruvo {

namespace {

// Anything beyond these is a damaged or hostile template; clamping keeps layout arithmetic finite.
constexpr double kMaxLength = 20000;  // units, about 5 m
// Bounds each margin as well as the sheet. 5000 mm is about 18898 units, so the largest sheet
// still lies below kMaxLength.
constexpr double kMaxPaperMm = 5000;
constexpr int kMaxRowCount = 100000;
// Limit on the decoded bytes; the hex text may be twice as long.
constexpr qsizetype kMaxPictureBytes = 32 * 1024 * 1024;

// A missing attribute gives an empty string, the same as an empty one; callers that must tell the
// two apart ask Has first.
QString Attr(const pugi::xml_node& n, const char* name) { return QString::fromUtf8(n.attribute(name).value()); }
bool Has(const pugi::xml_node& n, const char* name) { return !n.attribute(name).empty(); }

// Missing, malformed and non-finite text gives `fallback`, which is returned without clamping; a
// finite number outside the range moves to the nearer bound. With Frame.Typ and its range 0 to 15,
// "20" reads as 15 and "abc" as 0.
double Number(const pugi::xml_node& n, const char* name, double fallback, double lo, double hi) {
    const pugi::xml_attribute a = n.attribute(name);
    if (a.empty())
        return fallback;
    bool ok = false;
    const double v = QString::fromUtf8(a.value()).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return fallback;
    return std::clamp(v, lo, hi);
}

// The fallback serves only a missing attribute. One that is present but neither "True" (in any
// case) nor "1" is false, even where the fallback is true.
bool Boolean(const pugi::xml_node& n, const char* name, bool fallback) {
    const pugi::xml_attribute a = n.attribute(name);
    if (a.empty())
        return fallback;
    return qstricmp(a.value(), "True") == 0 || qstricmp(a.value(), "1") == 0;
}

// Delphi colours: $00BBGGRR; negative values are system colours, clNone is $1FFFFFFF.
QColor Colour(const pugi::xml_node& n, const char* name, const QColor& fallback) {
    const pugi::xml_attribute a = n.attribute(name);
    if (a.empty())
        return fallback;
    bool ok = false;
    // Converts decimal text only, so a colour spelt in the "$" notation ends at the fallback.
    const qlonglong v = QString::fromUtf8(a.value()).trimmed().toLongLong(&ok);
    if (!ok)
        return fallback;
    // Must come before the range check below, which would otherwise treat clNone as a system
    // colour and return the fallback.
    if (v == 0x1FFFFFFF)
        return QColor(); // clNone
    // The low byte selects the system colour: -16777211 is FF000005 in 32 bits, its low byte is 5,
    // and the result is white.
    if (v < 0 || v > 0xFFFFFF) {
        // System colours: the window colour is white, the text colours black.
        return (v & 0xFF) == 5 ? QColor(Qt::white) : fallback;
    }
    // Red is the lowest byte: 255 gives pure red and 16711680 (FF0000) pure blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// The first attribute present wins even when it is empty, so Text="" hides any text held in the
// Memo attributes.
QString MemoText(const pugi::xml_node& n) {
    if (Has(n, "Text"))
        return Attr(n, "Text");
    if (Has(n, "Memo.UTF8W"))
        return Attr(n, "Memo.UTF8W");
    if (Has(n, "Memo.UTF8")) {
        // Older writers put the UTF-8 bytes one per character.
        const QString raw = Attr(n, "Memo.UTF8");
        // A character above 255 shows that the text is already decoded. Otherwise "中", stored as
        // the three characters E4 B8 AD, is folded back to three bytes and decoded as one
        // character; plain ASCII comes out the same either way.
        const bool bytes = std::all_of(raw.begin(), raw.end(), [](QChar c) { return c.unicode() < 256; });
        return bytes ? QString::fromUtf8(raw.toLatin1()) : raw;
    }
    return {};
}

// Gives a null image for empty or oversized input, for data without a known signature and for an
// image that does not load. The size is checked before decoding, so oversized text is never
// converted.
QImage PictureFrom(const QString& hex) {
    if (hex.isEmpty() || hex.size() / 2 > kMaxPictureBytes)
        return {};
    const QByteArray data = QByteArray::fromHex(hex.toLatin1());
    // The property data starts with the picture class name; the image itself follows it.
    static const char* const kSignatures[] = {"\x89PNG", "\xFF\xD8\xFF", "BM", "GIF8"};
    // Takes the earliest match over all signatures, not the first in the list: a short one such as
    // "BM" can also turn up by chance inside compressed data. With a PNG header at 12 and "BM" at
    // 500 the image starts at 12.
    qsizetype best = -1;
    for (const char* sig : kSignatures) {
        const qsizetype at = data.indexOf(QByteArrayView(sig, qsizetype(std::strlen(sig))));
        if (at >= 0 && (best < 0 || at < best))
            best = at;
    }
    QImage image;
    if (best >= 0)
        image.loadFromData(QByteArrayView(data).sliced(best));
    return image;
}

// Fills what all view kinds share. Width and height may be negative, and QRectF keeps them so;
// code that needs a normalised rectangle must normalise it itself.
void ReadCommon(const pugi::xml_node& n, TReportView& v) {
    v.name = Attr(n, "Name");
    const double left = Number(n, "Left", 0, -kMaxLength, kMaxLength);
    const double top = Number(n, "Top", 0, -kMaxLength, kMaxLength);
    const double width = Number(n, "Width", 0, -kMaxLength, kMaxLength);
    const double height = Number(n, "Height", 0, -kMaxLength, kMaxLength);
    v.rect = QRectF(left, top, width, height);
    // A sum of TReportFrame::Side bits: 12 is top and bottom, 15 all four.
    v.frame.sides = int(Number(n, "Frame.Typ", 0, 0, 15));
    v.frame.width = Number(n, "Frame.Width", 1, 0, 50);
    v.frame.color = Colour(n, "Frame.Color", Qt::black);
    // A frame coloured clNone is no frame, so no side stays set with an invalid colour. ReadShape
    // relies on that same validity test.
    if (!v.frame.color.isValid())
        v.frame.sides = 0;
    v.fill = Colour(n, "Color", QColor());
    if (v.fill.isValid() && v.fill == Qt::white && !Has(n, "Color"))
        v.fill = QColor();
}

// The font attributes under `prefix` ("Font." or "Highlight.Font."); those not given keep `f`'s values.
void ReadFont(const pugi::xml_node& n, TReportFont& f, const char* prefix = "Font.") {
    // Returns a temporary string; the c_str() pointers taken from it below last only to the end of
    // their full expression and must not be stored.
    const auto key = [prefix](const char* name) { return std::string(prefix) + name; };
    if (Has(n, key("Name").c_str()) && !Attr(n, key("Name").c_str()).trimmed().isEmpty())
        f.name = Attr(n, key("Name").c_str()).trimmed();
    // Height wins over Size when both are present. Height -13 becomes 13; Size 10 becomes about
    // 13.3.
    if (Has(n, key("Height").c_str()))
        f.height = std::abs(Number(n, key("Height").c_str(), -13, -400, 400));
    else if (Has(n, key("Size").c_str()))
        f.height = FontPointsToUnits(Number(n, key("Size").c_str(), 10, 1, 300));
    // Height="0" passes the clamp above, so it is raised here to keep the font at least one pixel
    // high.
    if (f.height < 1)
        f.height = 1;
    if (Has(n, key("Style").c_str())) {
        // One bit per style: 5 is bold and underlined. A Style that is present replaces all four
        // flags, so "0" also clears a bold that `f` came in with.
        const int style = int(Number(n, key("Style").c_str(), 0, 0, 15));
        f.bold = style & 1;
        f.italic = style & 2;
        f.underline = style & 4;
        f.strikeOut = style & 8;
    }
    f.color = Colour(n, key("Color").c_str(), f.color);
    if (!f.color.isValid())
        f.color = Qt::black;
}

TReportView ReadMemo(const pugi::xml_node& n) {
    TReportView v;
    v.kind = TViewKind::Memo;
    ReadCommon(n, v);
    ReadFont(n, v.font);
    v.text = MemoText(n);
    // Relies on MemoText having run: a memo with its own text keeps it, whatever field it is bound
    // to.
    if (v.text.isEmpty() && Has(n, "DataField")) {
        // A memo bound to a field without a text prints that field.
        const QString ds = Has(n, "DataSetName") ? Attr(n, "DataSetName") : QStringLiteral("Dataset");
        // DataSetName "Q1" with DataField "Price" gives [Q1."Price"]. The two-argument arg()
        // replaces both markers in one pass, so a "%2" inside the dataset name is not expanded.
        v.text = QStringLiteral("[%1.\"%2\"]").arg(ds, Attr(n, "DataField"));
    }
    // An absent or unknown name falls to the last branch here and for VAlign and StretchMode
    // below: left, top, no stretching.
    const QString h = Attr(n, "HAlign");
    v.hAlign = h == u"haRight" ? THAlign::Right : h == u"haCenter" ? THAlign::Center : h == u"haBlock" ? THAlign::Block
                                                                                                     : THAlign::Left;
    const QString va = Attr(n, "VAlign");
    v.vAlign = va == u"vaBottom" ? TVAlign::Bottom : va == u"vaCenter" ? TVAlign::Center : TVAlign::Top;
    v.wordWrap = Boolean(n, "WordWrap", true);
    const QString s = Attr(n, "StretchMode");
    v.stretch = s == u"smMaxHeight"      ? TStretchMode::MaxHeight
                : s == u"smActualHeight" ? TStretchMode::ActualHeight
                                         : TStretchMode::DontStretch;
    v.hideZeros = Boolean(n, "HideZeros", false);
    v.allowExpressions = Boolean(n, "AllowExpressions", true);
    v.format.formatStr = Attr(n, "DisplayFormat.FormatStr");
    const QString kind = Attr(n, "DisplayFormat.Kind");
    // A format string without a Kind counts as numeric. Any other explicit Kind makes the memo
    // text, though its format string is still kept.
    v.format.kind = kind == u"fkNumeric" || (kind.isEmpty() && !v.format.formatStr.isEmpty())
                        ? TDisplayFormat::Kind::Numeric
                        : TDisplayFormat::Kind::Text;
    v.highlight.condition = Attr(n, "Highlight.Condition").trimmed();
    // Has to follow the memo's own ReadFont: if only Highlight.Font.Color is given, a bold memo of
    // height 14 stays bold and 14 high while highlighted.
    v.highlight.font = v.font;
    ReadFont(n, v.highlight.font, "Highlight.Font.");
    // Highlight.Color is preferred when present, even if it cannot be read;
    // Highlight.Fill.BackColor is looked at only without it.
    v.highlight.fill = Colour(n, Has(n, "Highlight.Color") ? "Highlight.Color" : "Highlight.Fill.BackColor", QColor());
    v.gapX = Number(n, "GapX", 2, 0, 200);
    v.gapY = Number(n, "GapY", 1, 0, 200);
    v.lineSpacing = Number(n, "LineSpacing", 2, 0, 200);
    return v;
}

TReportView ReadLine(const pugi::xml_node& n) {
    TReportView v;
    v.kind = TViewKind::Line;
    ReadCommon(n, v);
    v.diagonal = Boolean(n, "Diagonal", false);
    return v;
}

// An unknown or absent Shape becomes a rectangle. Because the outline depends on a valid frame
// colour, a shape with clNone keeps no sides.
TReportView ReadShape(const pugi::xml_node& n) {
    TReportView v;
    v.kind = TViewKind::Shape;
    ReadCommon(n, v);
    const QString s = Attr(n, "Shape");
    v.shape = s == u"skEllipse"          ? TShapeKind::Ellipse
              : s == u"skRoundRectangle" ? TShapeKind::RoundRectangle
              : s == u"skTriangle"       ? TShapeKind::Triangle
              : s == u"skDiagonal1"      ? TShapeKind::Diagonal1
              : s == u"skDiagonal2"      ? TShapeKind::Diagonal2
                                         : TShapeKind::Rectangle;
    // A shape draws its outline whatever Frame.Typ says.
    if (v.frame.color.isValid())
        v.frame.sides = 15;
    return v;
}

// The view is kept even when its image is null, so an unreadable picture does not appear in the
// skipped list.
TReportView ReadPicture(const pugi::xml_node& n) {
    TReportView v;
    v.kind = TViewKind::Picture;
    ReadCommon(n, v);
    v.picture = PictureFrom(Attr(n, "Picture.PropData"));
    v.keepAspect = Boolean(n, "KeepAspectRatio", true);
    v.stretchPicture = Boolean(n, "Stretched", true);
    return v;
}

struct BandName {
    const char* element;
    TBandKind kind;
};
// Element names are matched exactly, including case. A band element missing from this table is
// skipped together with all its views.
constexpr BandName kBands[] = {
    {"TfrxReportTitle", TBandKind::ReportTitle},   {"TfrxPageHeader", TBandKind::PageHeader},
    {"TfrxColumnHeader", TBandKind::ColumnHeader}, {"TfrxMasterData", TBandKind::MasterData},
    {"TfrxDetailData", TBandKind::DetailData},     {"TfrxFooter", TBandKind::Footer},
    {"TfrxPageFooter", TBandKind::PageFooter},     {"TfrxReportSummary", TBandKind::ReportSummary},
};

// Adds one entry per object and none for its children. The trim removes the blank left over when
// the object has no name.
void Skip(TReportTemplate& t, const pugi::xml_node& n) {
    t.skipped << QStringLiteral("%1 %2").arg(QString::fromUtf8(n.name()), Attr(n, "Name")).trimmed();
}

// `t` serves only to record skipped children. Views keep their order in the file, and the band's
// height, unlike a view's, cannot be negative.
TReportBand ReadBand(const pugi::xml_node& n, TBandKind kind, TReportTemplate& t) {
    TReportBand b;
    b.kind = kind;
    b.name = Attr(n, "Name");
    b.top = Number(n, "Top", 0, -kMaxLength, kMaxLength);
    b.height = Number(n, "Height", 0, 0, kMaxLength);
    b.stretched = Boolean(n, "Stretched", false);
    b.allowSplit = Boolean(n, "AllowSplit", false);
    b.startNewPage = Boolean(n, "StartNewPage", false);
    b.printOnFirstPage = Boolean(n, "PrintOnFirstPage", true);
    b.dataSetName = Attr(n, "DataSetName");
    b.filter = Attr(n, "Filter").trimmed();
    b.rowCount = int(Number(n, "RowCount", 0, 0, kMaxRowCount));
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        // Passes over comments and text between elements, which would otherwise land in the
        // skipped list.
        if (c.type() != pugi::node_element)
            continue;
        const char* e = c.name();
        if (std::strcmp(e, "TfrxMemoView") == 0 || std::strcmp(e, "TfrxSysMemoView") == 0)
            b.views.push_back(ReadMemo(c));
        else if (std::strcmp(e, "TfrxLineView") == 0)
            b.views.push_back(ReadLine(c));
        else if (std::strcmp(e, "TfrxShapeView") == 0)
            b.views.push_back(ReadShape(c));
        else if (std::strcmp(e, "TfrxPictureView") == 0)
            b.views.push_back(ReadPicture(c));
        else
            Skip(t, c);
    }
    return b;
}

TReportPage ReadPage(const pugi::xml_node& n, TReportTemplate& t) {
    TReportPage p;
    p.name = Attr(n, "Name");
    p.paperSize = int(Number(n, "PaperSize", 9, 0, 1000));
    p.landscape = Attr(n, "Orientation") == u"poLandscape";
    // Orientation has to be read first, since it selects the default size: 297 x 210 for
    // landscape, 210 x 297 otherwise.
    p.paperWidth = Number(n, "PaperWidth", p.landscape ? 297 : 210, 10, kMaxPaperMm);
    p.paperHeight = Number(n, "PaperHeight", p.landscape ? 210 : 297, 10, kMaxPaperMm);
    // Handles a landscape page whose file gives the unturned size: 210 x 297 becomes 297 x 210. A
    // page that is not landscape is never turned, however wide it is.
    if (p.landscape && p.paperWidth < p.paperHeight)
        std::swap(p.paperWidth, p.paperHeight);
    p.leftMargin = Number(n, "LeftMargin", 10, 0, kMaxPaperMm);
    p.rightMargin = Number(n, "RightMargin", 10, 0, kMaxPaperMm);
    p.topMargin = Number(n, "TopMargin", 10, 0, kMaxPaperMm);
    p.bottomMargin = Number(n, "BottomMargin", 10, 0, kMaxPaperMm);
    // Margins that leave no room would stall the layout: keep at least a strip of 10 mm.
    if (p.leftMargin + p.rightMargin > p.paperWidth - 10)
        p.leftMargin = p.rightMargin = 0;
    // Uses the height left by the swap above. On a 297 mm page margins of 150 and 140 exceed 287,
    // so both become 0; 150 and 137 are kept.
    if (p.topMargin + p.bottomMargin > p.paperHeight - 10)
        p.topMargin = p.bottomMargin = 0;
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const auto* band = std::find_if(std::begin(kBands), std::end(kBands),
                                        [&](const BandName& b) { return std::strcmp(b.element, c.name()) == 0; });
        if (band != std::end(kBands))
            p.bands.push_back(ReadBand(c, band->kind, t));
        else
            Skip(t, c);
    }
    // Stable, so bands with the same Top keep their order in the file.
    std::stable_sort(p.bands.begin(), p.bands.end(), [](const TReportBand& a, const TReportBand& b) { return a.top < b.top; });
    return p;
}

QByteArray ToUtf8Document(const QByteArray& bytes) {
    // Undeclared GBK files exist (saved by hand); UTF-8 that does not decode cleanly is taken as GBK.
    const QByteArray head = bytes.left(200).toLower();
    // Looks only at the first 200 bytes, in lower case. A file declared as UTF-8 is not returned
    // here but still has to pass the decoding test below, so a wrong declaration does not hide GBK
    // text.
    if (head.contains("encoding") && !head.contains("utf-8"))
        return bytes; // the XML loader transcodes declared GBK itself
    // Stateless makes a sequence cut off at the end count as an error instead of being held back
    // for a next call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8(bytes));
    // Meaningful only after the conversion to QString above: the decoder's call is lazy, and that
    // conversion is what runs it.
    if (!utf8.hasError())
        return bytes;
    QByteArray out = gbk::Decode(bytes).toUtf8();
    return out;
}

} // namespace

// 72 points and 96 units both make an inch, so 9 points are 12 units and 10.5 points are 14.
double FontPointsToUnits(double points) { return points * 96.0 / 72.0; }

TReportTemplate ReadReportTemplate(const QByteArray& bytes, const QString& source) {
    const QString where = source.isEmpty() ? QStringLiteral("报表模板") : source;
    pugi::xml_document doc;
    TXmlErrorPlace place;
    if (!ParseXmlDocument(ToUtf8Document(bytes), doc, nullptr, &place))
        throw TTemplateError(QStringLiteral("%1 不是有效的报表模板：第 %2 行第 %3 列：%4")
                                 .arg(where)
                                 .arg(place.line)
                                 .arg(place.column)
                                 .arg(place.reason),
                             place.line, place.column, place.reason);
    const pugi::xml_node root = doc.child("TfrxReport");
    // Well-formed XML with another root is refused with the same exception type as a syntax error,
    // so callers handle one case.
    if (!root) {
        // Where the document element starts, or the start when there is none.
        int line = 1;
        int column = 1;
        const pugi::xml_node first = doc.document_element();
        if (first)
            LineAndColumn(ToUtf8Document(bytes), first.offset_debug(), &line, &column);
        const QString reason = QStringLiteral("缺少 TfrxReport 元素");
        throw TTemplateError(QStringLiteral("%1 不是有效的报表模板：第 %2 行第 %3 列：%4").arg(where).arg(line).arg(column).arg(reason),
                             line, column, reason);
    }
    TReportTemplate t;
    for (pugi::xml_node c = root.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element)
            continue;
        const char* e = c.name();
        if (std::strcmp(e, "TfrxReportPage") == 0) {
            t.pages.push_back(ReadPage(c, t));
        } else if (std::strcmp(e, "Variables") == 0) {
            // Variables keep their order in the file, and a repeated name is stored twice.
            for (pugi::xml_node item = c.child("item"); item; item = item.next_sibling("item")) {
                const QString name = Attr(item, "Name");
                // Names that begin with a blank are the designer's categories, not variables.
                if (!name.isEmpty() && !name.startsWith(u' '))
                    t.variables.emplace_back(name, Attr(item, "Value"));
            }
        } else if (std::strcmp(e, "TfrxDataPage") == 0 || std::strcmp(e, "Datasets") == 0 ||
                   std::strcmp(e, "Styles") == 0) {
            // Designer bookkeeping: the datasets come from the report itself.
        } else {
            Skip(t, c);
        }
    }
    // May have no pages: a root without any is not an error here, so callers must cope with an
    // empty list.
    return t;
}

// The logging happens here, after a complete read; a caller that uses ReadReportTemplate directly
// has to look at `skipped` itself.
TReportTemplate LoadReportTemplate(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("报表模板 %1 无法读取：%2").arg(path, f.errorString()));
    TReportTemplate t = ReadReportTemplate(f.readAll(), path);
    for (const QString& s : t.skipped) {
        // Inside the loop, so that one failed write does not keep the remaining entries from being
        // tried.
        try {
            WriteLog(QStringLiteral("报表模板 %1：不支持的对象 %2 已跳过").arg(path, s));
        } catch (const std::exception&) {
            // An unwritable log must not stop the report.
        }
    }
    return t;
}

} // namespace ruvo
