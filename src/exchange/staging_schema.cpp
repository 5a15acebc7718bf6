/*
 * Holds the fixed list of staging tables in memory and derives the SQL statements and the refusal
 * messages from it. Build joins the own columns of a table, some taken from shared helper lists,
 * to three common leading columns, and StagingTables keeps the finished list for later calls.
 * Lookups search that list, and the statement makers work from one entry of it, so a column added
 * in Build also appears in the created table. The insert lists in xml_union_data.cpp spell the
 * same names by hand and must be changed together with it.
 */
#include "staging_schema.h"

namespace ruvo {
namespace {

using T = StagingType;

// The width becomes both the number in the declared type and the limit named in the refusal
// message. N leaves it at 0, because the other types have no width.
StagingColumn V(const char* name, int width) { return {QString::fromLatin1(name), T::Varchar, width}; }
StagingColumn N(const char* name, T type) { return {QString::fromLatin1(name), type, 0}; }

std::vector<StagingColumn> Priced() {
    return {V("OrdCode", 30),
            V("Code", 30),
            V("Type", 20),
            N("Name", T::Text),
            N("Attr", T::Text),
            V("Unit", 20),
            N("Ratio", T::Double),
            V("Fomulas", 255),
            N("Quantity", T::Double),
            N("Rate", T::Double),
            N("Total", T::Double),
            N("EquipmentRate", T::Double),
            N("EquipmentTotal", T::Double),
            N("RateClass", T::Int),
            N("Labor", T::Double),
            N("Machine", T::Double),
            N("Material", T::Double),
            N("Other", T::Double),
            N("Measures", T::Double),
            N("Overhead", T::Double),
            N("Fees", T::Double),
            N("Profit", T::Double),
            N("LaborReserve", T::Double),
            N("Materialreserve", T::Double),
            N("Taxes", T::Double),
            N("RatePrivilege", T::Double),
            V("Remark", 255),
            V("Variable", 100),
            N("Mainflag", T::Bit),
            V("RateGroup", 255),
            N("DEID", T::Int),
            V("TechnicalTerm", 255),
            N("ArchitecturePriceUpper", T::Double),
            N("ArchitecturePriceLower", T::Double),
            N("EquipmentPriceUpper", T::Double),
            N("EquipmentPriceLower", T::Double),
            N("BRate", T::Double),
            N("BEquipmentRate", T::Double)};
}

// Columns of the four "_DEHL" tables, whose rows point to a priced row through PHandle.
// ResourceType is text here but an Int in CJHZ, so the same value meets different checks in the
// two places.
std::vector<StagingColumn> ResourceComposition() {
    return {V("OrdCode", 30),       V("Code", 30),          V("Name", 255),  V("Spe", 255),
            V("Unit", 20),          N("Quantity", T::Double), N("Price", T::Double), N("LimitedPrice", T::Double),
            V("Remark", 255),       V("ResourceType", 255)};
}

// Columns of the four "_DEQF" tables: the rate rows of a composition, which carry a rate and a
// formula where "_DEHL" rows carry a quantity and prices.
std::vector<StagingColumn> FeeComposition() {
    return {V("OrdCode", 30),     V("Name", 255),      V("Unit", 20),     N("Rate", T::Double),
            N("Total", T::Double), V("Remark", 255),   V("Formula", 255), N("FeeID", T::Int)};
}

// The whole of ZYCL and the first part of CJHZ; Build appends two more columns for the latter.
std::vector<StagingColumn> MainMaterial() {
    return {V("OrdCode", 30),       V("Code", 30),          V("Name", 255),
            V("Spe", 255),          V("Unit", 20),          N("Quantity", T::Double),
            N("Price", T::Double),  N("LimitedPrice", T::Double), N("MaterialsBC", T::Double),
            V("TC", 30),            V("Remark", 255)};
}

// FDJ, SDJ and DDJ share this layout, which lets UnionUnitPrices fill the three with one column
// list.
std::vector<StagingColumn> UnitPrice() {
    return {V("Code", 30), V("Name", 255), V("Unit", 20), V("Fomulas", 255), N("Total", T::Double), V("Remark", 255)};
}

// Lists the own columns first and adds the common ones in a single loop at the end, so that no
// table can miss them or place them differently. The order of the push_back calls is the order of
// the result.
std::vector<StagingTable> Build() {
    std::vector<std::pair<QString, std::vector<StagingColumn>>> tables;
    // No columns of its own: the table ends up with just Handle, PHandle and UID.
    tables.push_back({QStringLiteral("Project"), {}});
    tables.push_back({QStringLiteral("JBXX"),
                      {V("OrdCode", 30), V("Name", 255), V("Unit", 20), V("Content", 255), V("Remark", 255),
                       V("Variable", 30)}});
    // Each name yields three tables in a row, for example JZBF, JZBF_DEHL and JZBF_DEQF.
    // UnionPriced forms the child names with the same two suffixes, so these must agree.
    for (const char* boq : {"JZBF", "JDBF", "JSBF", "CSXM"}) {
        const QString name = QString::fromLatin1(boq);
        tables.push_back({name, Priced()});
        tables.push_back({name + QStringLiteral("_DEHL"), ResourceComposition()});
        tables.push_back({name + QStringLiteral("_DEQF"), FeeComposition()});
    }
    // Quantity is text in this table and in LXXM, so it may hold something other than a number;
    // elsewhere a column of that name is a Double.
    tables.push_back({QStringLiteral("QTXM"),
                      {V("OrdCode", 30), V("Name", 255), V("Unit", 20), V("Quantity", 255), N("Price", T::Double),
                       N("Total", T::Double), V("Remark", 255), V("Variable", 30), N("iLevel", T::Int)}});
    tables.push_back({QStringLiteral("LXXM"),
                      {V("OrdCode", 30), V("Name", 255), V("Spe", 255), V("Unit", 20), V("Quantity", 255),
                       N("Price", T::Double), N("Total", T::Double), V("Remark", 255), V("Variable", 30),
                       N("iLevel", T::Int)}});
    tables.push_back({QStringLiteral("GCHZ"),
                      {V("OrdCode", 30), V("Name", 255), V("Unit", 20), N("Total", T::Double), V("Remark", 255),
                       V("Variable", 30), N("iLevel", T::Int)}});
    tables.push_back({QStringLiteral("ZYCL"), MainMaterial()});
    // A copy is extended, which leaves ZYCL as it was. With three common and eleven shared columns
    // before them, ResourceType gets index 14 and ResourceMark index 15.
    auto cjhz = MainMaterial();
    cjhz.push_back(N("ResourceType", T::Int));
    cjhz.push_back(N("ResourceMark", T::Bit));
    tables.push_back({QStringLiteral("CJHZ"), cjhz});
    tables.push_back({QStringLiteral("JGCL"),
                      {V("OrdCode", 30), V("Code", 30), V("Name", 255), V("Spe", 255), V("Unit", 20),
                       N("Quantity", T::Double), N("SupplyPrice", T::Double), N("YSPrice", T::Double),
                       V("SupplyCondition", 255), V("TC", 30), V("Remark", 255)}});
    tables.push_back({QStringLiteral("JGJX"),
                      {V("OrdCode", 30), V("Code", 30), V("Name", 255), V("Spe", 255), V("Unit", 20),
                       N("Quantity", T::Double), N("Price", T::Double), N("LimitedPrice", T::Double),
                       V("Remark", 255)}});
    tables.push_back(
        {QStringLiteral("PHB"),
         {V("OrdCode", 30),          V("Code", 30),           V("ConcreteStrength", 30), V("CementStrength", 30),
          V("Grading", 30),          V("WaterCementRatio", 30), N("Cement", T::Double),  N("Sand", T::Double),
          N("Pebble", T::Double),    N("Water", T::Double),   N("Admixture", T::Double), N("Additive", T::Double),
          N("Price", T::Double),     N("ConcreteBC", T::Double), V("Remark", 255),       N("CementTotal", T::Double),
          N("SandTotal", T::Double), N("PebbleTotal", T::Double), N("WaterTotal", T::Double),
          N("AdmixtureTotal", T::Double), N("AdditiveTotal", T::Double)}});
    tables.push_back(
        {QStringLiteral("PHB_CL"), {V("Code", 30), V("Unit", 30), N("LimitedPrice", T::Double), N("MaterialsBC", T::Double)}});
    tables.push_back({QStringLiteral("JXTB"),
                      {V("OrdCode", 30),
                       V("Code", 30),
                       V("Name", 255),
                       V("Spe", 255),
                       N("FirstKindCost", T::Double),
                       N("Labour", T::Double),
                       N("Gasoline", T::Double),
                       N("Diesel", T::Double),
                       N("Electricity", T::Double),
                       N("Wind", T::Double),
                       N("Water", T::Double),
                       N("Coal", T::Double),
                       N("Firewood", T::Double),
                       N("SecondKindCost", T::Double),
                       N("Total", T::Double),
                       N("MachineBC", T::Double),
                       V("Remark", 255),
                       N("Depreciation", T::Double),
                       N("Service", T::Double),
                       N("Installation", T::Double),
                       N("Mark", T::Int),
                       N("LabourTotal", T::Double),
                       N("GasolineTotal", T::Double),
                       N("DieselTotal", T::Double),
                       N("ElectricityTotal", T::Double),
                       N("WindTotal", T::Double),
                       N("WaterTotal", T::Double),
                       N("CoalTotal", T::Double),
                       N("FirewoodTotal", T::Double)}});
    tables.push_back({QStringLiteral("JXTB_CL"), {V("Code", 30), V("Unit", 30), N("LimitedPrice", T::Double)}});
    tables.push_back({QStringLiteral("FDJ"), UnitPrice()});
    tables.push_back({QStringLiteral("SDJ"), UnitPrice()});
    tables.push_back({QStringLiteral("DDJ"), UnitPrice()});
    tables.push_back({QStringLiteral("SSL"),
                      {V("Code", 30), V("Name", 255), V("Unit", 20), V("Fomulas", 255), N("Price", T::Double),
                       N("Ratio", T::Double), N("Total", T::Double), V("Remark", 255)}});
    tables.push_back({QStringLiteral("SSLGX"), {V("Code", 30), V("Name", 255), V("Fomulas", 255), N("Price", T::Double)}});
    tables.push_back({QStringLiteral("FLSZ"),
                      {V("Code", 30), V("Name", 255), N("MeasuresFee", T::Double), N("IndirectFee", T::Double),
                       N("ProfitFee", T::Double), N("TaxesFee", T::Double), V("Remark", 255)}});
    // This table spells its column "Formulas", unlike the "Fomulas" of the priced and unit price
    // tables.
    tables.push_back({QStringLiteral("RGYS"),
                      {V("Dq", 30), V("Dj", 30), V("OrdCode", 30), V("Name", 255), V("Formulas", 255),
                       N("Total", T::Double)}});

    std::vector<StagingTable> out;
    for (auto& [name, columns] : tables) {
        StagingTable t;
        t.name = name;
        // Handle has to stay first, since CreateTableStatement makes whatever stands at index 0
        // the primary key. Own columns therefore start at index 3: in PHB_CL, Code is 3 and
        // MaterialsBC is 6.
        t.columns = {N("Handle", T::Int), N("PHandle", T::Int), N("UID", T::Guid)};
        t.columns.insert(t.columns.end(), columns.begin(), columns.end());
        out.push_back(std::move(t));
    }
    return out;
}

// The type as it is written in the Create Table statement. SQLite does not enforce a declared
// width such as Varchar(20), so the limit holds only through the check made before a row is
// stored.
QString TypeText(const StagingColumn& c) {
    switch (c.type) {
    case T::Int:
        return QStringLiteral("Int");
    case T::Guid:
        return QStringLiteral("GUID");
    case T::Varchar:
        return QStringLiteral("Varchar(%1)").arg(c.width);
    case T::Text:
        return QStringLiteral("Text");
    case T::Double:
        return QStringLiteral("Double");
    case T::Bit:
        return QStringLiteral("Bit");
    }
    // Reached only by a value outside the enumeration; the switch has no default, so a compiler
    // can warn about a type added without a case.
    return {};
}

} // namespace

// A plain search from the front, enough for at most 41 columns. "uid" and "UID" both give 2 in
// every table, as the common columns come first.
int StagingTable::ColumnIndex(QStringView column) const {
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].name.compare(column, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Built on the first call and kept afterwards; C++ makes that first initialisation thread-safe.
// The list is constant, so references and pointers into it stay valid as long as the static object
// lives.
const std::vector<StagingTable>& StagingTables() {
    static const std::vector<StagingTable> tables = Build();
    return tables;
}

// Letter case counts here, unlike in ColumnIndex: "JZBF" is found and "jzbf" gives nullptr. The
// pointer leads into the static list and must not be deleted.
const StagingTable* FindStagingTable(QStringView name) {
    for (const StagingTable& t : StagingTables())
        if (t.name == name)
            return &t;
    return nullptr;
}

// For JXTB_CL the result is "Create Table [JXTB_CL] ([Handle] Integer Primary Key, [PHandle] Int,
// [UID] GUID, [Code] Varchar(30), [Unit] Varchar(30), [LimitedPrice] Double)". The first column
// does not go through TypeText: SQLite ties a key to the row number only when its type is spelled
// Integer, and TypeText would say Int.
QString CreateTableStatement(const StagingTable& table) {
    QString sql = QStringLiteral("Create Table [") + table.name + QStringLiteral("] (");
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const StagingColumn& c = table.columns[i];
        if (i)
            sql += QStringLiteral(", ");
        sql += u'[' + c.name + u']';
        // Handle is the table's row number itself.
        if (i == 0)
            sql += QStringLiteral(" Integer Primary Key");
        else
            sql += u' ' + TypeText(c);
    }
    return sql + u')';
}

// The message depends on the column alone and does not contain the refused value.
QString StagingRefusal(const StagingColumn& c) {
    switch (c.type) {
    case T::Int:
        return QStringLiteral("列“%1”的值不是 32 位整数").arg(c.name);
    case T::Guid:
        return QStringLiteral("列“%1”的值不是 GUID").arg(c.name);
    case T::Varchar:
        return QStringLiteral("列“%1”的值超过 %2 个字符").arg(c.name).arg(c.width);
    // Long text has neither a width nor a format to break, so there is no reason to give and the
    // result is empty.
    case T::Text:
        break;
    case T::Double:
        return QStringLiteral("列“%1”的值不是数字").arg(c.name);
    case T::Bit:
        return QStringLiteral("列“%1”的值不是真假值").arg(c.name);
    }
    return {};
}

// Both places marked %1 are filled by the one arg call: JZBF gives "Create Index [JZBF_PHandle] On
// [JZBF](PHandle)".
QString CreateIndexStatement(const StagingTable& table) {
    return QStringLiteral("Create Index [%1_PHandle] On [%1](PHandle)").arg(table.name);
}

} // namespace ruvo
