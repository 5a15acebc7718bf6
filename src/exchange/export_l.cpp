/*
 * Turns the tables of the open project into an InterfaceDocument and saves that as an interface
 * XML file. RunExportL gets a provider from the push and gives it to a TExport, whose Build calls
 * MakeDocument and then the XML writer. MakeDocument asks the provider for one table after another
 * and reads the cells through TRows, which turns them into text. Flat tables are copied row by
 * row, level tables go through LevelRows and BOQ tables through PricedTree; the last two express
 * nesting as a depth on each row of a flat list. The provider is reference-counted, so TExport
 * takes its own reference before RunExportL gives up the first one.
 */
#include "export_l.h"

#include "error.h"
#include "interfaces/column_pairs.h"
#include "interface_fields.h"
#include "interface_xml_reader.h"
#include "interface_xml_writer.h"
#include "library_settings.h"
#include "null_number.h"
#include "ruvo_log.h"

#include <QFile>

#include <array>
#include <span>

namespace ruvo {

namespace {

// One table of the project, as the provider fills a dataset with the table's columns.
class TRows {
public:
    // The getter is a pointer to member, so one constructor serves each table whose getter has
    // this signature. The columns asked for are Handle and UID, then the column of each pair, then
    // the extra names.
    TRows(IDataProvider* provider, int (IDataProvider::*getter)(int, TDataSet*), std::span<const TColumnPair> pairs,
          const QStringList& extra = {}) {
        QStringList columns = {QStringLiteral("Handle"), QStringLiteral("UID")};
        for (const TColumnPair& p : pairs)
            columns << QString::fromLatin1(p.column);
        columns << extra;
        ds_ = TDataSet(columns);
        // The dataset gets its columns and is opened before the getter sees it, since the getter
        // adds rows to it. TXMLExterior::Copy, for one, refuses a dataset that is not open.
        ds_.Open();
        (provider->*getter)(0, &ds_);
    }
    // Takes over a dataset the caller has filled, for a getter of another signature such as
    // GetAttributes.
    explicit TRows(TDataSet ds) : ds_(std::move(ds)) {}

    int Count() const { return ds_.RowCount(); }
    QVariant Value(int row, const char* column) const { return ds_.Value(row, QString::fromLatin1(column)); }
    QString Text(int row, const char* column) const { return Value(row, column).toString(); }

    // Numbers of the resource, price and level sections: the shortest decimal text, "0" for no value.
    QString Number(int row, const char* column) const {
        // An empty text cell ends as "0" too, since only the emptiness of the converted text is
        // tested.
        const QString t = NumberOrEmpty(row, column);
        return t.isEmpty() ? QStringLiteral("0") : t;
    }
    // Numbers of the BOQ sections: as above, but no value stays empty.
    QString NumberOrEmpty(int row, const char* column) const {
        // The text depends on the type the cell holds, not on the column: the same column may come
        // as a number from one provider and as text from another. Text is passed on unparsed, so
        // it keeps its own spelling of a number.
        const QVariant v = Value(row, column);
        switch (v.typeId()) {
        case QMetaType::UnknownType:
            return {};
        // Truth values need a case of their own: a bool also converts to double, so the default
        // branch would give "1" for true instead of "-1".
        case QMetaType::Bool:
            return v.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
        case QMetaType::Double:
        case QMetaType::Float:
            // A field without a value holds NullNumber.
            return IsNull(v.toDouble()) ? QString() : InterfaceNumberText(v.toDouble());
        case QMetaType::Int:
            // The cast picks the IsNull for 32-bit integers, whose null value is tested separately
            // from that of doubles.
            return IsNull(std::int32_t(v.toInt())) ? QString() : QString::number(v.toInt());
        case QMetaType::QString:
            return v.toString();
        default:
            // Other numeric types, such as qint64, are formatted by way of double; what cannot
            // become a number falls back to its plain text.
            return v.canConvert<double>() ? InterfaceNumberText(v.toDouble()) : v.toString();
        }
    }

private:
    TDataSet ds_;
};

// Where the levels of a level table put their items: under the nearest open item of a lower level,
// else under the section. The result is the depth of every row in document order (0 under the section).
std::vector<int> LevelDepths(const std::vector<int>& levels) {
    // The stack holds the levels of the items still open, strictly rising from bottom to top, so
    // its size is the depth of the next row. Levels 1, 2, 2, 3, 1 give depths 0, 1, 1, 2, 0. A
    // skipped level leaves no gap: 1, 3, 2 gives 0, 1, 1, because the 2 closes the 3 and then
    // finds the 1 open.
    std::vector<int> open, depths;
    depths.reserve(levels.size());
    for (int level : levels) {
        // An equal level is closed as well, which makes rows of the same level siblings; with a
        // plain "greater than" the second would become a child of the first.
        while (!open.empty() && open.back() >= level)
            open.pop_back();
        depths.push_back(int(open.size()));
        open.push_back(level);
    }
    return depths;
}

// Fills the fields the level tables share and leaves the rest to the caller's fill, which gets the
// row's index and the half-made row. It runs last for each row, so it may also replace a shared
// field.
template <class Fill>
std::vector<LevelRow> LevelRows(const TRows& rows, Fill&& fill) {
    // A level that is empty or not a number counts as 0, which closes every open item of level 0
    // or higher. The depths come out in row order, so the same index serves the table, the depths
    // and the result.
    std::vector<int> levels;
    for (int i = 0; i < rows.Count(); ++i)
        levels.push_back(rows.Value(i, "Level").toInt());
    const std::vector<int> depths = LevelDepths(levels);
    std::vector<LevelRow> out(std::size_t(rows.Count()));
    for (int i = 0; i < rows.Count(); ++i) {
        LevelRow& r = out[std::size_t(i)];
        r.depth = depths[std::size_t(i)];
        r.OrdCode = rows.Text(i, "OrdCode");
        r.Name = rows.Text(i, "Name");
        r.Unit = rows.Text(i, "Unit");
        r.Total = rows.Number(i, "Total");
        r.Remark = rows.Text(i, "Remark");
        r.Variable = rows.Text(i, "Variable");
        // The level is kept as the table gives it, beside the computed depth: rows of levels 1 and
        // 3 have depths 0 and 1 but still say "1" and "3".
        r.Level = rows.Number(i, "Level");
        fill(i, r);
    }
    return out;
}

// The BOQ rows of one table nested by their row types: titles (types 1 to 6) under the latest title of
// the level above, every other row as a list element under the latest title written. A title whose
// level above has no title is left out, and so are the rows that would go under it.
std::vector<PricedRow> PricedTree(const TRows& rows, const char* rootVariable) {
    // Children are held as indexes into nodes, not as pointers, because the vector moves its
    // elements when it grows.
    struct Node {
        PricedRow row;
        std::vector<int> children;
    };
    std::vector<Node> nodes;
    std::vector<int> roots;
    // Node index of the latest title of each type, -1 for none. Types run from 1 to 6 and index
    // the array directly, so it has seven places and place 0 stays unused.
    std::array<int, 7> latest;
    latest.fill(-1);
    // Node index of the title that takes the list rows now, -1 while there is none. It changes
    // with each title row, whether the title is kept or left out.
    int written = -1;
    for (int i = 0; i < rows.Count(); ++i) {
        const QString typeText = rows.Text(i, "Type");
        // A type that is no number becomes 0 here and so leads to the list branch, as a type of 7
        // or more does; the original text is kept for the row's Type.
        const int type = ReadInteger(typeText).value_or(0);
        PricedRow row;
        row.OrdCode = rows.Text(i, "OrdCode");
        row.Code = rows.Text(i, "Code");
        row.Name = rows.Text(i, "Name");
        row.Attr = rows.Text(i, "Attr");
        row.Unit = rows.Text(i, "Unit");
        // The key is the column's own spelling and is looked up as it stands, so it must stay as
        // the table has it, although the field is called Formulas.
        row.Formulas = rows.Text(i, "Fomulas");
        row.Quantity = rows.NumberOrEmpty(i, "Quantity");
        row.Total = rows.NumberOrEmpty(i, "Total");
        row.Remark = rows.Text(i, "Remark");
        row.Variable = rows.Text(i, "Variable");
        // A row of no level (type below 1 or no number) cannot be a title; it is kept as a list row.
        if (type >= 1 && type <= 6) {
            row.kind = PricedRowKind::Title;
            // For type 1 the parent of -1 means a place among the roots; for the other types it
            // means that no title of the level above is there.
            const int parent = type == 1 ? -1 : latest[std::size_t(type - 1)];
            if (type != 1 && parent < 0) {
                // Both marks are cleared so that the omission carries on downwards. With types 1,
                // 3, 4, 7 the 3 finds no 2 and is left out, the 4 then finds no 3, and the 7 finds
                // no title written. A following 2 finds the 1 and is written, and list rows are
                // taken again.
                latest[std::size_t(type)] = -1;
                written = -1;
                continue;
            }
            // The top title carries the fixed variable name of its section, whatever the table
            // holds in that column.
            if (type == 1)
                row.Variable = QString::fromLatin1(rootVariable);
            // The index is taken before the push, when the size equals the place the new node will
            // get. The push comes before the parent's children are touched, since it may move all
            // nodes and leave an earlier reference dangling.
            const int at = int(nodes.size());
            nodes.push_back({std::move(row), {}});
            (parent < 0 ? roots : nodes[std::size_t(parent)].children).push_back(at);
            latest[std::size_t(type)] = at;
            written = at;
            continue;
        }
        // List rows before the first title, or after one that was left out, have no place in the
        // tree and are skipped.
        if (written < 0)
            continue;
        // From here on the fields belong to list rows only; a title leaves them, its Type
        // included, at their defaults.
        row.kind = PricedRowKind::Item;
        row.Type = typeText;
        row.Ratio = rows.NumberOrEmpty(i, "Ratio");
        row.Rate = rows.NumberOrEmpty(i, "Rate");
        row.EquipmentRate = rows.NumberOrEmpty(i, "EquipmentRate");
        row.EquipmentTotal = rows.NumberOrEmpty(i, "EquipmentTotal");
        row.Labor = rows.NumberOrEmpty(i, "Labor");
        row.Machine = rows.NumberOrEmpty(i, "Machine");
        row.Material = rows.NumberOrEmpty(i, "Material");
        row.Other = rows.NumberOrEmpty(i, "Other");
        row.Measures = rows.NumberOrEmpty(i, "Measures");
        row.Overhead = rows.NumberOrEmpty(i, "Overhead");
        row.Fees = rows.NumberOrEmpty(i, "Fees");
        row.Profit = rows.NumberOrEmpty(i, "Profit");
        row.LaborReserve = rows.NumberOrEmpty(i, "LaborReserve");
        row.Materialreserve = rows.NumberOrEmpty(i, "Materialreserve");
        row.Taxes = rows.NumberOrEmpty(i, "Taxes");
        row.RatePrivilege = rows.NumberOrEmpty(i, "RatePrivilege");
        // The main-item flag is written as the word of its truth value, as budget software reads it.
        const QVariant mainflag = rows.Value(i, "Mainflag");
        row.Mainflag = !mainflag.isValid() ? QString() : mainflag.toBool() ? QStringLiteral("True") : QStringLiteral("False");
        row.RateGroup = rows.Text(i, "RateGroup");
        row.TechnicalTerm = rows.Text(i, "TechnicalTerm");
        row.BRate = rows.NumberOrEmpty(i, "BRate");
        row.BEquipmentRate = rows.NumberOrEmpty(i, "BEquipmentRate");
        row.ArchitecturePriceUpper = rows.NumberOrEmpty(i, "ArchitecturePriceUpper");
        row.ArchitecturePriceLower = rows.NumberOrEmpty(i, "ArchitecturePriceLower");
        row.EquipmentPriceUpper = rows.NumberOrEmpty(i, "EquipmentPriceUpper");
        row.EquipmentPriceLower = rows.NumberOrEmpty(i, "EquipmentPriceLower");
        const int at = int(nodes.size());
        nodes.push_back({std::move(row), {}});
        // The parent is always a title, as written is set nowhere else, so list rows never have
        // children of their own.
        nodes[std::size_t(written)].children.push_back(at);
    }
    // Document order: every node before its children; depth 1 under the section.
    std::vector<PricedRow> out;
    out.reserve(nodes.size());
    // The tree is walked with a stack instead of recursion. Roots and children are pushed in
    // reverse, so the first is popped first: for a title A with children B and C, the pushes are
    // A, then C and B, and the output is A, B, C. Depths start at 1 here, whereas LevelDepths
    // starts at 0.
    std::vector<std::pair<int, int>> stack; // node, depth
    for (auto it = roots.rbegin(); it != roots.rend(); ++it)
        stack.emplace_back(*it, 1);
    while (!stack.empty()) {
        // The pair is copied, not referred to, because pop_back ends the element and the pushes
        // below may move the rest.
        const auto [n, depth] = stack.back();
        stack.pop_back();
        Node& node = nodes[std::size_t(n)];
        node.row.depth = depth;
        // Moving the row out is possible because each node has exactly one parent or is a root, so
        // it is visited once. Its children are a separate member and can still be read afterwards.
        out.push_back(std::move(node.row));
        for (auto it = node.children.rbegin(); it != node.children.rend(); ++it)
            stack.emplace_back(*it, depth + 1);
    }
    return out;
}

} // namespace

// The settings are gathered into one value that TExport copies, so an export works with the same
// options from start to end. The fee rates and the area shape the document; the control price
// matters only when it is saved.
TExportOptions ReadExportOptions() {
    TExportOptions o;
    o.controlPrice = ReadControlPrice();
    o.feeRates = ReadExportFeeRates();
    o.area = ReadConfigArea();
    return o;
}

// The null test comes before AddRef, and a constructor that throws is never followed by the
// destructor, so Release cannot meet a null provider.
TExport::TExport(IDataProvider* provider, const QString& path, const TExportOptions& options)
    : provider_(provider), path_(path), options_(options) {
    if (!provider_)
        throw Error(QStringLiteral("没有工程数据的提供者，无法导出！"));
    provider_->AddRef();
}

// Gives back the reference the constructor took. Copying is deleted in the class, as a copy would
// release the same reference a second time.
TExport::~TExport() { provider_->Release(); }

// Each table is read in a scope or expression of its own, so its dataset is freed before the next
// one is asked for. The document holds texts of its own and depends neither on the datasets nor on
// the path.
InterfaceDocument TExport::MakeDocument() {
    InterfaceDocument d;
    // The flags are set before anything is read, so a project without rows in these tables is
    // still marked as having them.
    d.hasAttributeTable = d.hasBasicInforTable = d.hasConstructionTable = d.hasResourceTable = true;
    IDataProvider* p = provider_;

    {
        // GetAttributes takes only the dataset, so the dataset is made by hand and then moved into
        // a TRows for reading.
        TDataSet ds(QStringList{QStringLiteral("Handle"), QStringLiteral("Content"), QStringLiteral("Variable")});
        ds.Open();
        p->GetAttributes(&ds);
        const TRows rows(std::move(ds));
        // The first row with the variable wins, and letter case counts. A row with empty content
        // gives an empty text, a missing row gives no value at all, and the document keeps the two
        // apart.
        auto content = [&](const char* variable) -> std::optional<QString> {
            for (int i = 0; i < rows.Count(); ++i)
                if (rows.Text(i, "Variable") == QLatin1String(variable))
                    return rows.Text(i, "Content");
            return std::nullopt;
        };
        AttributeItem& a = d.attributes.emplace();
        a.Code = content("JBXX_GCSX_HTBH");
        a.Name = content("JBXX_GCSX_GCMC");
        // The version is fixed here and the area comes from the options; neither is looked up
        // among the project's attributes.
        a.Version = QStringLiteral("2.0");
        a.Basis = content("Basis");
        a.GUID = content("Guid");
        a.Area = options_.area;
    }
    {
        const TRows rows(p, &IDataProvider::GetJBXX, column_pairs::JBXX);
        // The values are matched to the item's fields by position, here and in the other lists
        // filled with braces. They are all texts, so the compiler would not notice two of them
        // swapped.
        for (int i = 0; i < rows.Count(); ++i)
            d.basicInfor.push_back({rows.Text(i, "OrdCode"), rows.Text(i, "Name"), rows.Text(i, "Unit"),
                                    rows.Text(i, "Content"), rows.Text(i, "Remark"), rows.Text(i, "Variable")});
    }
    // With the option off the provider is not asked for the table and the list stays empty.
    if (options_.feeRates) {
        const TRows rows(p, &IDataProvider::GetFLSZ, column_pairs::FLSZ);
        for (int i = 0; i < rows.Count(); ++i)
            d.rateSets.push_back({rows.Text(i, "Code"), rows.Text(i, "Name"), rows.Number(i, "MeasuresFee"),
                                  rows.Number(i, "IndirectFee"), rows.Number(i, "ProfitFee"),
                                  rows.Number(i, "TaxesFee"), rows.Text(i, "Remark")});
    }
    // The four sections share one set of columns and one nesting rule; only the getter and the
    // variable name of the top titles differ.
    const std::pair<PricedSectionId, int (IDataProvider::*)(int, TDataSet*)> boq[] = {
        {PricedSectionId::Construc, &IDataProvider::GetJZBF},
        {PricedSectionId::Electromechanica, &IDataProvider::GetJDBF},
        {PricedSectionId::Metal, &IDataProvider::GetJSBF},
        {PricedSectionId::MeasureProject, &IDataProvider::GetCSXM},
    };
    // The temporary TRows lives until the end of the whole expression, so the reference PricedTree
    // works on stays valid, and the returned rows own their texts.
    for (const auto& [id, getter] : boq)
        d.Priced(id) = PricedTree(TRows(p, getter, column_pairs::BOQ),
                                  interface_fields::PricedSectionNames(id).rootVariable);

    {
        const TRows rows(p, &IDataProvider::GetQTXM, column_pairs::QTXM);
        // Quantity is taken as plain text, so a missing one stays empty, while a missing Price
        // becomes "0". The sporadic-work rows follow the same rule.
        d.otherProjects = LevelRows(rows, [&](int i, LevelRow& r) {
            r.Quantity = rows.Text(i, "Quantity");
            r.Price = rows.Number(i, "Price");
        });
    }
    {
        // The sporadic-work rows have no code: the column is there and stays empty.
        const TRows rows(p, &IDataProvider::GetLXXM, column_pairs::LXXM, {QStringLiteral("Code")});
        d.sporadicWork = LevelRows(rows, [&](int i, LevelRow& r) {
            r.Code = rows.Text(i, "Code");
            r.Spe = rows.Text(i, "Spe");
            r.Price = rows.Number(i, "Price");
            r.Quantity = rows.Text(i, "Quantity");
        });
    }
    // This table has only the shared fields, so there is nothing for fill to add.
    d.costs = LevelRows(TRows(p, &IDataProvider::GetGCHZ, column_pairs::GCHZ), [](int, LevelRow&) {});

    {
        const TRows rows(p, &IDataProvider::GetZYCL, column_pairs::ZYCL);
        for (int i = 0; i < rows.Count(); ++i)
            d.primaryMaterials.push_back({rows.Text(i, "OrdCode"), rows.Text(i, "Code"), rows.Text(i, "Name"),
                                          rows.Text(i, "Spe"), rows.Text(i, "Unit"), rows.Number(i, "Quantity"),
                                          rows.Number(i, "Price"), rows.Number(i, "LimitedPrice"),
                                          rows.Number(i, "MaterialsBC"), rows.Text(i, "TC"), rows.Text(i, "Remark")});
    }
    {
        const TRows rows(p, &IDataProvider::GetCJHZ, column_pairs::CJHZ);
        // ResourceMark is always written, a missing value as "0", unlike Mainflag in PricedTree,
        // which stays empty when it has no value.
        for (int i = 0; i < rows.Count(); ++i)
            d.resourceSums.push_back({rows.Text(i, "OrdCode"), rows.Text(i, "Code"), rows.Text(i, "Name"),
                                      rows.Text(i, "Spe"), rows.Text(i, "Unit"), rows.Number(i, "Quantity"),
                                      rows.Number(i, "Price"), rows.Number(i, "LimitedPrice"),
                                      rows.Number(i, "MaterialsBC"), rows.Text(i, "TC"), rows.Text(i, "Remark"),
                                      rows.Number(i, "ResourceType"),
                                      rows.Value(i, "ResourceMark").toBool() ? QStringLiteral("-1")
                                                                             : QStringLiteral("0")});
    }
    {
        const TRows rows(p, &IDataProvider::GetJGCL, column_pairs::JGCL);
        for (int i = 0; i < rows.Count(); ++i) {
            // The reference is used only within this pass of the loop, as the next emplace_back
            // may move the items.
            BiddingMaterialsItem& m = d.biddingMaterials.emplace_back();
            m.OrdCode = rows.Text(i, "OrdCode");
            m.Code = rows.Text(i, "Code");
            m.Name = rows.Text(i, "Name");
            m.Spe = rows.Text(i, "Spe");
            m.Unit = rows.Text(i, "Unit");
            m.Quantity = rows.Number(i, "Quantity");
            m.SupplyPrice = rows.Number(i, "SupplyPrice");
            m.YSPrice = rows.Number(i, "YSPrice");
            m.SupplyCondition = rows.Text(i, "SupplyCondition");
            m.TC = rows.Text(i, "TC");
            m.Remark = rows.Text(i, "Remark");
        }
    }
    {
        const TRows rows(p, &IDataProvider::GetJGJX, column_pairs::JGJX);
        for (int i = 0; i < rows.Count(); ++i)
            d.biddingMachines.push_back({rows.Text(i, "OrdCode"), rows.Text(i, "Code"), rows.Text(i, "Name"),
                                         rows.Text(i, "Spe"), rows.Text(i, "Unit"), rows.Number(i, "Quantity"),
                                         rows.Number(i, "Price"), rows.Number(i, "LimitedPrice"),
                                         rows.Text(i, "Remark")});
    }
    {
        const TRows rows(p, &IDataProvider::GetPHB, column_pairs::PHB);
        // The strengths, the grading and the water-cement ratio are taken as text, so a missing
        // one stays empty; the amounts, the price and ConcreteBC become "0" instead.
        for (int i = 0; i < rows.Count(); ++i) {
            ConcreteListItem& c = d.concreteList.emplace_back();
            c.OrdCode = rows.Text(i, "OrdCode");
            c.Code = rows.Text(i, "Code");
            c.ConcreteStrength = rows.Text(i, "ConcreteStrength");
            c.CementStrength = rows.Text(i, "CementStrength");
            c.Grading = rows.Text(i, "Grading");
            c.WaterCementRatio = rows.Text(i, "WaterCementRatio");
            c.Cement = rows.Number(i, "Cement");
            c.Sand = rows.Number(i, "Sand");
            c.Pebble = rows.Number(i, "Pebble");
            c.Water = rows.Number(i, "Water");
            c.Admixture = rows.Number(i, "Admixture");
            c.Additive = rows.Number(i, "Additive");
            c.Price = rows.Number(i, "Price");
            c.ConcreteBC = rows.Number(i, "ConcreteBC");
            c.Remark = rows.Text(i, "Remark");
        }
    }
    {
        const TRows rows(p, &IDataProvider::GetJXTB, column_pairs::JXTB);
        // FirstKindCost, SecondKindCost and Total are copied like the other numbers and not added
        // up here, so the file shows the sums the provider gave.
        for (int i = 0; i < rows.Count(); ++i) {
            MachineryListItem& m = d.machineryList.emplace_back();
            m.OrdCode = rows.Text(i, "OrdCode");
            m.Code = rows.Text(i, "Code");
            m.Name = rows.Text(i, "Name");
            m.Spe = rows.Text(i, "Spe");
            m.FirstKindCost = rows.Number(i, "FirstKindCost");
            m.Labour = rows.Number(i, "Labour");
            m.Gasoline = rows.Number(i, "Gasoline");
            m.Diesel = rows.Number(i, "Diesel");
            m.Electricity = rows.Number(i, "Electricity");
            m.Wind = rows.Number(i, "Wind");
            m.Water = rows.Number(i, "Water");
            m.Coal = rows.Number(i, "Coal");
            m.Firewood = rows.Number(i, "Firewood");
            m.SecondKindCost = rows.Number(i, "SecondKindCost");
            m.Total = rows.Number(i, "Total");
            m.MachineBC = rows.Number(i, "MachineBC");
            m.Remark = rows.Text(i, "Remark");
        }
    }
    // Wind, water and electricity prices have Unit, Total and Remark; sand-and-gravel prices also Price
    // and Ratio; the processes only Price.
    enum Kind { Energy, Ballast, Process };
    // Fields a kind does not have are not touched and keep their defaults, whereas a field it has
    // but without a value becomes "0".
    auto unitPrices = [&](int (IDataProvider::*getter)(int, TDataSet*), std::span<const TColumnPair> pairs,
                          Kind kind) {
        // Ballast sets both flags, Energy only total and Process only price, so a new kind would
        // get both unless it is excluded here.
        const bool price = kind != Energy, total = kind != Process;
        std::vector<UnitPriceItem> items;
        const TRows rows(p, getter, pairs);
        for (int i = 0; i < rows.Count(); ++i) {
            UnitPriceItem& u = items.emplace_back();
            u.Code = rows.Text(i, "Code");
            u.Name = rows.Text(i, "Name");
            u.Fomulas = rows.Text(i, "Fomulas");
            if (total) {
                u.Unit = rows.Text(i, "Unit");
                u.Total = rows.Number(i, "Total");
                u.Remark = rows.Text(i, "Remark");
            }
            if (price)
                u.Price = rows.Number(i, "Price");
            if (kind == Ballast)
                u.Ratio = rows.Number(i, "Ratio");
        }
        return items;
    };
    // The kind must fit the column pairs beside it, since it decides which columns are read from
    // the rows.
    d.windPrices = unitPrices(&IDataProvider::GetFDJ, column_pairs::FSD, Energy);
    d.waterPrices = unitPrices(&IDataProvider::GetSDJ, column_pairs::FSD, Energy);
    d.electricityPrices = unitPrices(&IDataProvider::GetDDJ, column_pairs::FSD, Energy);
    d.ballastPrices = unitPrices(&IDataProvider::GetSSL, column_pairs::SSL, Ballast);
    d.ballastList = unitPrices(&IDataProvider::GetSSLGX, column_pairs::SSLGX, Process);
    return d;
}

// The document is made even when the path is blank, so a failure while reading the project still
// reaches the caller. The plain throw passes on the original exception with its type, not a copy
// cut down to std::exception.
void TExport::Build() {
    try {
        const InterfaceDocument doc = MakeDocument();
        if (!path_.trimmed().isEmpty())
            SaveInterfaceXml(doc, path_, {.controlPrice = options_.controlPrice});
    } catch (const std::exception& e) {
        WriteRUVOLog(QStringLiteral("Build: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

void RunExportL(IDataPush* push, const QString& path, const TExportOptions& options) {
    // An existing file is not deleted first: the new one replaces it only once it is whole.
    if (!push)
        throw Error(QStringLiteral("没有工程数据的提供者，无法导出！"));
    // Both the result and the pointer are tested, as the constructor and the Release below need a
    // real provider.
    IDataProvider* provider = nullptr;
    if (!push->GetProvider(&provider) || !provider)
        throw Error(QStringLiteral("无法读取当前工程的数据，不能导出！"));
    // The order keeps the provider alive: GetProvider gives one reference, the constructor adds a
    // second, and the Release below leaves the job's own. Releasing first could end the provider
    // before the job holds it. The job's destructor gives back the last of these references, also
    // when Build throws.
    TExport job(provider, path, options);
    provider->Release(); // the export holds its own reference
    job.Build();
}

} // namespace ruvo
