/*
 * Builds the whole interface file in memory as GBK bytes and then hands it to ReplaceFileContents.
 * WriteInterfaceXml fixes the order and nesting of the sections, while the XmlOut helper appends
 * the markup for flat lists, trees and compositions to one buffer. Which attributes appear is
 * decided per field, by the flags of the field tables combined with the write options. Output is
 * strictly sequential, so an element must be known to be empty or not at the moment its start tag
 * is closed.
 */
#include "interface_xml_writer.h"

#include "atomic_file.h"
#include "error.h"
#include "gbk_codec.h"
#include "interface_fields.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace ruvo {

using namespace interface_fields;

namespace {

// Append-only and without checks: it keeps no record of open elements across calls, so the caller
// must pair Begin with Close, and Close(false) with an End of the same level and name. An element
// closed with Close(true) must get no End.
class XmlOut {
public:
    explicit XmlOut(const InterfaceWriteOptions& options) : options_(options) {
        bytes_.reserve(1 << 16);
        bytes_.append("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n");
    }

    // "<name" at the indent of `level`; finish with Close(true) for "/>" or Close(false) for ">".
    void Begin(int level, const char* name) {
        bytes_.append(qsizetype(level) * 2, ' ');
        bytes_.append('<');
        bytes_.append(name);
    }
    void Attribute(const char* name, const QString& value) {
        bytes_.append(' ');
        bytes_.append(name);
        bytes_.append("=\"");
        // The value is escaped as UTF-16 text first and encoded afterwards; element and attribute
        // names go out as given, so they must be plain literals that need neither.
        bytes_.append(gbk::Encode(EscapeInterfaceText(value)));
        bytes_.append('"');
    }
    void Close(bool empty) { bytes_.append(empty ? "/>\r\n" : ">\r\n"); }
    void End(int level, const char* name) {
        bytes_.append(qsizetype(level) * 2, ' ');
        bytes_.append("</");
        bytes_.append(name);
        bytes_.append(">\r\n");
    }

    template <class T>
    void Attributes(const T& item, std::span<const Field<T>> fields) {
        for (const Field<T>& f : fields) {
            // A field points either at an optional member or at a plain string. An unset optional
            // leaves the attribute out, whereas one that is set but empty is still written; a
            // kReadOnly optional also needs readerParts.
            if (f.optional) {
                const std::optional<QString>& v = item.*(f.optional);
                if (v && (!(f.use & kReadOnly) || options_.readerParts))
                    Attribute(f.name, *v);
                continue;
            }
            const QString& v = item.*(f.text);
            bool write = false;
            // The first matching flag decides, so kWrite overrides the rest. kWriteLimits and
            // kWriteControl exclude each other through controlPrice, a kReadOnly text is written
            // only when it is not empty, and a field with none of these flags is skipped.
            if (f.use & kWrite)
                write = true;
            else if (f.use & kWriteLimits)
                write = !options_.controlPrice;
            else if (f.use & kWriteControl)
                write = options_.controlPrice;
            else if (f.use & kReadOnly)
                write = options_.readerParts && !v.isEmpty();
            if (write)
                Attribute(f.name, v);
        }
    }

    template <class T>
    void Element(int level, const char* name, const T& item, std::span<const Field<T>> fields) {
        Begin(level, name);
        Attributes(item, fields);
        Close(true);
    }

    template <class T>
    void FlatSection(int level, const char* section, const char* itemName, const std::vector<T>& items,
                     std::span<const Field<T>> fields) {
        Begin(level, section);
        Close(items.empty());
        // An empty section has already been closed as "/>", so writing an End here would leave an
        // unmatched end tag.
        if (items.empty())
            return;
        for (const T& item : items)
            Element(level + 1, itemName, item, fields);
        End(level, section);
    }

    // A tree held in pre-order with depths, `base` being the depth of the section's children. A row
    // deeper than one below the previous row is put under the previous row.
    template <class Row, class Write>
    void TreeSection(int level, const char* section, const std::vector<Row>& rows, int base, Write&& writeRow) {
        Begin(level, section);
        Close(rows.empty());
        if (rows.empty())
            return;
        // Names of the row elements still open, outermost first. Its size is the greatest depth
        // the next row can take.
        std::vector<const char*> open;
        auto clampDepth = [&](const Row& r, std::size_t openCount) {
            // Limits a depth to 0 up to the number of open elements. With base 1 and row depths 1,
            // 2, 4 the results are 0, 1, 2: the last row lands directly under the second instead
            // of leaving a gap. A depth below base counts as 0.
            return static_cast<std::size_t>(std::clamp<long long>(r.depth - base, 0, static_cast<long long>(openCount)));
        };
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::size_t d = clampDepth(rows[i], open.size());
            // Closes elements until exactly d remain open. The element at position k of the stack
            // was written at level + 1 + k, which equals level plus the stack size before the pop.
            while (open.size() > d) {
                End(level + int(open.size()), open.back());
                open.pop_back();
            }
            // Looks one row ahead because the start tag must already end in ">" or "/>". The next
            // row is clamped as if this one were open, hence the + 1, so the answer agrees with
            // the depth that row gets on its own turn.
            const bool parent = i + 1 < rows.size() && clampDepth(rows[i + 1], open.size() + 1) > d;
            const char* name = writeRow(level + 1 + int(d), rows[i], parent);
            // The pointer is kept until the end tag is written, so writeRow must return a name
            // that outlives the loop, and the same one it passed to Begin.
            if (parent)
                open.push_back(name);
        }
        while (!open.empty()) {
            End(level + int(open.size()), open.back());
            open.pop_back();
        }
        End(level, section);
    }

    void Priced(int level, PricedSectionId id, const std::vector<PricedRow>& rows) {
        const PricedNames& names = PricedSectionNames(id);
        // Depths of priced rows start at 1, hence base 1; the other trees pass 0. Norm rows differ
        // from list rows only in element name, as both use the item fields.
        TreeSection(level, names.section, rows, 1, [&](int at, const PricedRow& row, bool parent) {
            const char* name = row.kind == PricedRowKind::Title  ? names.title
                               : row.kind == PricedRowKind::Norm ? names.norm
                                                                 : names.list;
            Begin(at, name);
            Attributes(row, row.kind == PricedRowKind::Title ? PricedTitleFields() : PricedItemFields());
            Close(!parent);
            return name;
        });
    }

    void Levels(int level, const char* section, const char* itemName, const std::vector<LevelRow>& rows,
                std::span<const Field<LevelRow>> fields) {
        TreeSection(level, section, rows, 0, [&](int at, const LevelRow& row, bool parent) {
            Begin(at, itemName);
            Attributes(row, fields);
            Close(!parent);
            return itemName;
        });
    }

    void Compositions(int level, const char* section, const char* entryName, const char* keyName,
                      const char* resourceName, const char* rateName, const std::vector<CompositionEntry>& entries) {
        Begin(level, section);
        Close(entries.empty());
        if (entries.empty())
            return;
        for (const CompositionEntry& e : entries) {
            Begin(level + 1, entryName);
            Attribute(keyName, e.key);
            Close(e.rows.empty());
            if (e.rows.empty())
                continue;
            // Rates and resources share one vector and are written in its order, so the two
            // element names may alternate within an entry.
            for (const CompositionRow& r : e.rows)
                if (r.rate)
                    Element(level + 2, rateName, r, CompositionRateFields());
                else
                    Element(level + 2, resourceName, r, CompositionResourceFields());
            End(level + 1, entryName);
        }
        End(level, section);
    }

    const InterfaceWriteOptions& options() const { return options_; }
    // Moves the buffer out, so this must be the last call on the object.
    QByteArray Take() { return std::move(bytes_); }

private:
    // Held by reference: the options passed to the constructor must outlive this object.
    const InterfaceWriteOptions& options_;
    QByteArray bytes_;
};

} // namespace

QString EscapeInterfaceText(QStringView text) {
    QString out;
    out.reserve(text.size());
    // One pass over the input, so the "&" of an entity just added is never escaped again. An
    // "&lt;" already in the text becomes "&amp;lt;" and thus reads back as the same text.
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += u"&amp;";
            break;
        case u'<':
            out += u"&lt;";
            break;
        case u'>':
            out += u"&gt;";
            break;
        case u'\'':
            out += u"&apos;";
            break;
        case u'"':
            out += u"&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString InterfaceNumberText(double value) {
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Also catches negative zero, which would otherwise come out as "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, then the trailing zeros dropped and the point placed by the exponent.
    char buf[40];
    // Rounding happens here, carry into the exponent included: 0.1 + 0.2 prints as
    // 3.00000000000000e-01 and ends up as "0.3".
    std::snprintf(buf, sizeof buf, "%.14e", value);
    std::string s(buf);
    const bool negative = s[0] == '-';
    if (negative)
        s.erase(0, 1);
    const std::size_t e = s.find('e');
    const int exponent = std::atoi(s.c_str() + e + 1);
    // Joins the leading digit with the fourteen after the separator at position 1. For 12.5 the
    // text is 1.25000000000000e+01, giving digits "125" once the zeros are dropped and exponent 1.
    std::string digits = s.substr(0, 1) + s.substr(2, e - 2);
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    if (exponent >= 0) {
        // Number of digits before the point. 1500 has digits "15" and intLen 4, so two zeros are
        // added; 12.5 has "125" and intLen 2, so the point goes after "12".
        const std::size_t intLen = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intLen)
            out = digits + std::string(intLen - digits.size(), '0');
        else
            out = digits.substr(0, intLen) + "." + digits.substr(intLen);
    } else {
        // An exponent of -1 needs no zero after the point (0.5), -2 needs one (0.05).
        out = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
    }
    // The sign was taken off so that the positions above count digits only, and goes back last.
    if (negative)
        out.insert(0, 1, '-');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

QByteArray WriteInterfaceXml(const InterfaceDocument& doc, const InterfaceWriteOptions& options) {
    XmlOut x(options);
    x.Begin(0, "Project");
    x.Close(false);

    x.Begin(1, "AttributeTable");
    // Without attributes the table is still written, as an empty element, and then takes no End.
    x.Close(!doc.attributes);
    if (doc.attributes) {
        x.Element(2, "AttributeItem", *doc.attributes, AttributeFields());
        x.End(1, "AttributeTable");
    }
    x.FlatSection(1, "BasicInforTable", "BasicInforItem", doc.basicInfor, BasicInforFields());
    x.FlatSection(1, "RateSetBBTable", "RateSetBBItem", doc.rateSets, RateSetFields());

    x.Begin(1, "ConstructionTable");
    x.Close(false);
    x.Priced(2, PricedSectionId::Construc, doc.Priced(PricedSectionId::Construc));
    x.Priced(2, PricedSectionId::Electromechanica, doc.Priced(PricedSectionId::Electromechanica));
    x.Priced(2, PricedSectionId::Metal, doc.Priced(PricedSectionId::Metal));
    x.End(1, "ConstructionTable");
    x.Priced(1, PricedSectionId::MeasureProject, doc.Priced(PricedSectionId::MeasureProject));

    x.Levels(1, "OtherProjectTable", "OtherProjectsItem", doc.otherProjects, OtherProjectFields());
    x.Levels(1, "SporadicWorkProjectTable", "SporadicWorkProjectTitle", doc.sporadicWork, SporadicWorkFields());
    x.Levels(1, "CostTable", "CostItem", doc.costs, CostFields());

    const bool reader = options.readerParts;
    x.Begin(1, "ResourceTable");
    x.Close(false);
    x.FlatSection(2, "PrimaryMaterialTable", "PrimaryMaterialsItem", doc.primaryMaterials, PrimaryMaterialFields());
    x.FlatSection(2, "ResourceSumTable", "ResourceSumItem", doc.resourceSums, ResourceSumFields());
    x.FlatSection(2, "BiddingMaterialTable", "BiddingMaterialsItem", doc.biddingMaterials, BiddingMaterialFields());
    x.FlatSection(2, "BiddingMachineTable", "BiddingMachineItem", doc.biddingMachines, BiddingMachineFields());
    x.Begin(2, "ConcreteTable");
    x.Close(false);
    x.FlatSection(3, "ConcreteList", "ConcreteListItem", doc.concreteList, ConcreteListFields());
    // Unlike the sections written for every document, those behind readerParts are left out
    // entirely when they have no rows.
    if (reader && !doc.concreteMaterials.empty())
        x.FlatSection(3, "ConcreteMaterial", "ConcreteMaterialItem", doc.concreteMaterials, ConcreteMaterialFields());
    x.End(2, "ConcreteTable");
    x.Begin(2, "ConstructionMachineryTable");
    x.Close(false);
    x.FlatSection(3, "ConstructionMachineryList", "ConstructionMachineryListItem", doc.machineryList,
                  MachineryListFields());
    if (reader && !doc.machineryMaterials.empty())
        x.FlatSection(3, "CMMPU", "CMMPUItem", doc.machineryMaterials, MachineryMaterialFields());
    x.End(2, "ConstructionMachineryTable");
    x.Begin(2, "EWWBBTable");
    x.Close(false);
    x.FlatSection(3, "WindPriceTable", "WindPriceItem", doc.windPrices, EnergyPriceFields());
    x.FlatSection(3, "WaterPriceTable", "WaterPriceItem", doc.waterPrices, EnergyPriceFields());
    x.FlatSection(3, "ElectrovalenceTable", "ElectrovalenceItem", doc.electricityPrices, EnergyPriceFields());
    x.FlatSection(3, "BallastPriceTable", "BallastPriceItem", doc.ballastPrices, BallastPriceFields());
    x.FlatSection(3, "BallastListTable", "BallastListItem", doc.ballastList, BallastListFields());
    x.End(2, "EWWBBTable");
    if (reader && !doc.labor.empty())
        x.TreeSection(2, "LaborTable", doc.labor, 0, [&](int at, const LaborRow& row, bool parent) {
            x.Begin(at, "LaborItem");
            x.Attributes(row, LaborFields());
            x.Close(!parent);
            return "LaborItem";
        });
    x.End(1, "ResourceTable");

    if (reader && !doc.norms.empty())
        x.Compositions(1, "NormTable", "NormItem", "DEID", "NormResourceItem", "NormRateItem", doc.norms);
    if (reader && !doc.lists.empty())
        x.Compositions(1, "ListTable", "ListItem", "Variant", "ListResourceItem", "ListRateItem", doc.lists);
    x.End(0, "Project");
    return x.Take();
}

void SaveInterfaceXml(const InterfaceDocument& doc, const QString& path, const InterfaceWriteOptions& options) {
    // The bytes are complete before the target is touched, so an exception while building them
    // leaves an existing file as it was.
    const QByteArray bytes = WriteInterfaceXml(doc, options);
    ReplaceFileContents(path, bytes);
}

} // namespace ruvo
