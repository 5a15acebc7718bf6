/*
 * Turns a parsed interface file into rows of the staging tables, one section after another. The
 * constructor keeps the document and a reference to the provider, and Union then runs the section
 * writers in a fixed order. Where a row of the file may already exist in the project, the writer
 * loads the project's rows into a TSnapshot and takes over the UID found under the key; other rows
 * get a new one. Values go to InsertValues beside a text of column names, in the same order as
 * that text. Child rows carry the Handle of their owner in PHandle, so the owner's number is drawn
 * first.
 */
#include "xml_union_data.h"

#include "error.h"
#include "interfaces/column_pairs.h"
#include "interfaces/import_exception.h"
#include "guid.h"
#include "interface_xml_reader.h"
#include "library_settings.h"
#include "ruvo_log.h"

#include <QHash>

#include <cstring>
#include <optional>
#include <span>

namespace ruvo {

namespace {

// Value conversions of the staging rows.
std::optional<double> Number(const QString& t) { return ReadNumber(t); }
// For cells that must hold a number: unreadable text becomes 0. Number above keeps the difference
// and yields no value instead, so choosing between them decides whether bad text shows as 0 or as
// an empty cell.
double NumberOrZero(const QString& t) { return ReadNumber(t).value_or(0.0); }
int IntegerOrZero(const QString& t) { return ReadInteger(t).value_or(0); }
// Unreadable text becomes a null value, where IntegerOrZero would store a 0 that looks like real
// data.
QVariant Integer(const QString& t) {
    const auto v = ReadInteger(t);
    return v ? QVariant(*v) : QVariant();
}
bool Truth(const QString& t) { return ReadTruth(t); }
// Text for a numeric column: the store converts it, and refuses the row when it is no number.
const QString& StoreText(const QString& t) { return t; }
// The text is parsed and written out again, so whatever notation the provider used ends up in the
// one stored form. Text that is no GUID becomes a null value.
QVariant GuidValue(const QString& t) {
    const auto g = GuidFromString(t);
    return g ? QVariant(GuidToString(*g)) : QVariant();
}
QString NewUid() { return GuidToString(NewGuid()); }
// A new identity for a row, in the stored form already: the store takes it as it is.
struct FreshUid {
    // The GUID is made when the object is constructed, so each FreshUid() in a value list is a
    // different identity. Because the text is a member, it lives until the end of the statement
    // that holds the temporary.
    QString text = NewUid();
    operator TStagingValue() const { return TStagingValue::CanonicalGuid(text); }
};

const QString kJBXX = QStringLiteral("Handle,PHandle,UID,OrdCode,Name,Unit,Content,Remark,Variable");
// The 41 names stand in the order of the values in UnionPriced. A name moved or added on one side
// only would shift the following values into the wrong columns.
const QString kPricedColumns = QStringLiteral(
    "Handle,PHandle,UID,OrdCode,Code,Type,Name,Attr,Unit,Ratio,Fomulas,Quantity,Rate,Total,EquipmentRate,"
    "EquipmentTotal,RateClass,Labor,Machine,Material,Other,Measures,Overhead,Fees,Profit,LaborReserve,"
    "Materialreserve,Taxes,RatePrivilege,Remark,Variable,Mainflag,RateGroup,DEID,TechnicalTerm,"
    "ArchitecturePriceUpper,ArchitecturePriceLower,EquipmentPriceUpper,EquipmentPriceLower,BRate,BEquipmentRate");
const QString kResourceComposition =
    QStringLiteral("Handle,PHandle,UID,OrdCode,Code,Name,Spe,Unit,Quantity,Price,LimitedPrice,Remark,ResourceType");
const QString kFeeComposition =
    QStringLiteral("Handle,PHandle,UID,OrdCode,Name,Unit,Rate,Total,Remark,Formula,FeeID");

// These two keys of the Variable column get special treatment in UnionJBXX: the total is taken
// from the cost rows, and the bidder may be replaced by the registered name.
const QString kBidTotal = QStringLiteral("YSST_GCHZ_HJ");
const QString kBidder = QStringLiteral("JBXX_TB_TBR");

// The project's current rows of one table, as the provider gives them, with the first row of every
// key. An empty key identifies no row: rows of the file without one always get a new identity, so that
// two different rows never take over the same project row.
class TSnapshot {
public:
    // Asks for Handle, UID and the columns named in the pairs, lets the provider fill them, then
    // indexes the rows by key. With the keys A, empty, A, B the index holds A at 0 and B at 3, and
    // the second A cannot be reached by key.
    TSnapshot(IDataProvider* provider, int (IDataProvider::*getter)(int, TDataSet*),
              std::span<const TColumnPair> pairs, const char* keyColumn) {
        QStringList columns = {QStringLiteral("Handle"), QStringLiteral("UID")};
        for (const TColumnPair& p : pairs)
            columns << QString::fromLatin1(p.column);
        rows_ = TDataSet(columns);
        // Must come before the getter runs, because the provider turns down a dataset that is not
        // open.
        rows_.Open();
        (provider->*getter)(0, &rows_);
        // The position is looked up once instead of for every row. Were the key column absent it
        // would be -1, each value would read as empty, and no row would be found later.
        const int key = rows_.ColumnIndex(QString::fromLatin1(keyColumn));
        for (int i = 0; i < rows_.RowCount(); ++i) {
            const QString k = rows_.Value(i, key).toString();
            if (!k.isEmpty() && !first_.contains(k))
                first_.insert(k, i);
        }
    }

    // The row whose key is `key` (the first of several), or -1.
    int Find(const QString& key) const { return key.isEmpty() ? -1 : first_.value(key, -1); }
    // A row of -1 or an unknown column gives an empty text, since the dataset answers both with a
    // null value.
    QString Text(int row, const char* column) const { return rows_.Value(row, QString::fromLatin1(column)).toString(); }
    // The identity of the row with that key, or a new one.
    QVariant Uid(const QString& key) const {
        // A lookup does not use the row up: two rows of the file with the same key receive the
        // same UID.
        const int row = Find(key);
        return row < 0 ? QVariant(NewUid()) : GuidValue(Text(row, "UID"));
    }

private:
    TDataSet rows_;
    QHash<QString, int> first_;
};

// Raises a plain Error and not an EImportException, so the library does not report it under the
// kind kept for rejected input. The noreturn mark tells the compiler that callers do not continue
// after it.
[[noreturn]] void MissingSection(const char* name) {
    throw Error(QStringLiteral("接口文件缺少“%1”节点，无法导入！").arg(QString::fromLatin1(name)));
}

// Keeps a table name together with the provider call that delivers the project's rows for it, so
// that UnionPriced can treat all four sections alike.
struct PricedTables {
    const char* table;
    int (IDataProvider::*getter)(int, TDataSet*);
};

// MeasureProject leaves the switch and takes the final return, which also gives the function a
// result for any other value. A new section without a case of its own would therefore be written
// to CSXM.
PricedTables PricedTablesOf(PricedSectionId id) {
    switch (id) {
    case PricedSectionId::Construc:
        return {"JZBF", &IDataProvider::GetJZBF};
    case PricedSectionId::Electromechanica:
        return {"JDBF", &IDataProvider::GetJDBF};
    case PricedSectionId::Metal:
        return {"JSBF", &IDataProvider::GetJSBF};
    case PricedSectionId::MeasureProject:
        break;
    }
    return {"CSXM", &IDataProvider::GetCSXM};
}

} // namespace

// Reads the file and passes the result on; this constructor and the next both end in the third
// one, where the checks and the reference counting are done.
TXMLUnionData::TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, const QString& path, const QString& basis,
                             const QString& projectGuid, bool skipChecks, const TUnionOptions& options)
    : TXMLUnionData(db, provider, ReadInterfaceForImport(path), basis, projectGuid, skipChecks, options) {}

TXMLUnionData::TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, InterfaceDocument doc, const QString& basis,
                             const QString& projectGuid, bool skipChecks, const TUnionOptions& options)
    : TXMLUnionData(db, provider, InterfaceImportData(std::move(doc)), basis, projectGuid, skipChecks, options) {}

// Members are initialised in the order of their declaration, not of this list. As doc_ is taken
// from data_, data_ has to be declared before it in the class.
TXMLUnionData::TXMLUnionData(TDataBaseFile& db, IDataProvider* provider, InterfaceImportData data,
                             const QString& basis, const QString& projectGuid, bool skipChecks,
                             const TUnionOptions& options)
    : db_(db), provider_(provider), data_(std::move(data)), doc_(data_.Document()), basis_(basis),
      projectGuid_(projectGuid),
      skipChecks_(skipChecks), options_(options) {
    // Checked before the first use. An exception at this point means the destructor does not run,
    // so its Release never meets the null pointer.
    if (!provider_)
        throw Error(QStringLiteral("没有工程数据的提供者，无法导入！"));
    // The object holds a reference of its own, given back in the destructor; the caller's
    // reference is not touched and still has to be released by the caller.
    provider_->AddRef();
}

TXMLUnionData::~TXMLUnionData() { provider_->Release(); }

// The order of the calls is the order in which handles are drawn and rows are written. A required
// section is checked just before its first use, so earlier sections have already been passed to
// the store when one is found missing. A section that is present but has no items simply writes
// nothing.
void TXMLUnionData::Union() {
    try {
        UnionJBXX();
        UnionFLSZ();
        if (!doc_.hasConstructionTable)
            MissingSection("ConstructionTable");
        // Each pass fills one priced table and its two composition tables before the next begins.
        for (PricedSectionId id : {PricedSectionId::Construc, PricedSectionId::Electromechanica, PricedSectionId::Metal,
                                   PricedSectionId::MeasureProject})
            UnionPriced(id);
        UnionLevels("QTXM");
        UnionLevels("GCHZ");
        if (!doc_.hasResourceTable)
            MissingSection("ResourceTable");
        UnionZYCL();
        UnionCJHZ();
        UnionJGCL();
        UnionJGJX();
        UnionPHB();
        UnionPHB_CL();
        UnionJXTB();
        UnionJXTB_CL();
        UnionUnitPrices("FDJ", doc_.windPrices);
        UnionUnitPrices("SDJ", doc_.waterPrices);
        UnionUnitPrices("DDJ", doc_.electricityPrices);
        UnionSSL();
        UnionSSLGX();
        UnionRGYS();
    } catch (const std::exception& e) {
        // What the rows before the fault leave in the log comes first.
        db_.Flush();
        // The result of the log call is ignored, so a log that cannot be written does not hide the
        // real error. The bare throw afterwards keeps the original type, which the library needs
        // to recognise an EImportException.
        WriteRUVOLog(QStringLiteral("Union: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

// Writes the items first, then the bid total, the three file attributes and, in real-name mode,
// the bidder. The GUID and area checks stand in the middle, so a mismatch is reported after the
// item rows have been handed to the store.
void TXMLUnionData::UnionJBXX() {
    if (!doc_.hasBasicInforTable)
        MissingSection("BasicInforTable");
    const TSnapshot project(provider_, &IDataProvider::GetJBXX, column_pairs::JBXX, "Variable");
    const QString table = QStringLiteral("JBXX");

    for (const BasicInforItem& item : doc_.basicInfor) {
        // Read for every item, as the switch may be turned while a file is imported.
        if (item.Variable == kBidder && ReadRealNameMode())
            continue;
        // Items are matched by Variable. A match supplies only the UID; the texts of the row come
        // from the file.
        const int row = project.Find(item.Variable);
        if (row >= 0)
            db_.InsertValues(table, kJBXX,
                             {db_.NewHandle(), 0, GuidValue(project.Text(row, "UID")), item.OrdCode, item.Name,
                              item.Unit, item.Content, item.Remark, item.Variable});
        else
            db_.InsertValues(table, kJBXX,
                             {db_.NewHandle(), 0, FreshUid(), QString(), QString(), QString(), QString(), QString(),
                              QString()});
    }

    // The bid total comes from the project summary, when both the project and the file have it.
    if (const int row = project.Find(kBidTotal); row >= 0) {
        // Stays null when the file has no such cost row, and then no total is written.
        const LevelRow* total = nullptr;
        // Only a row at depth 0 counts and the first one wins: a row with the same Variable at
        // depth 1 is passed over even if it stands earlier.
        for (const LevelRow& c : doc_.costs)
            if (c.depth == 0 && c.Variable == kBidTotal) {
                total = &c;
                break;
            }
        // The project supplies the identity and the texts, and the file supplies only Content. The
        // total is copied as written once it proves readable, so its digits are not reformatted;
        // the test asks whether there is a number, so a total of 0 is kept. Unreadable text leaves
        // Content empty.
        if (total)
            db_.InsertValues(table, kJBXX,
                             {db_.NewHandle(), 0, GuidValue(project.Text(row, "UID")), project.Text(row, "OrdCode"),
                              project.Text(row, "Name"), project.Text(row, "Unit"),
                              ReadNumber(total->Total) ? total->Total : QString(), project.Text(row, "Remark"),
                              project.Text(row, "Variable")});
    }

    if (!doc_.attributes)
        throw Error(QStringLiteral("节点丢失，无法导入！"));
    const AttributeItem& a = *doc_.attributes;
    // A missing attribute counts as an empty text from here on. A file without a GUID thus fails
    // the comparison with any project GUID that is not empty, unless the checks are skipped.
    const QString serial = a.SerialNumber.value_or(QString());
    const QString snName = a.SNName.value_or(QString());
    const QString basis = a.Basis.value_or(QString());
    const QString guid = a.GUID.value_or(QString());
    // A plain text comparison, so letter case and braces have to agree as well. EImportException
    // marks this as a message for the user.
    if (!skipChecks_ && guid != projectGuid_)
        throw EImportException(QStringLiteral("组价文件与招标清单不符，无法导入。"));
    // The region is compared even when skipChecks_ is set, which lifts only the GUID comparison. A
    // file without an area passes when the configured one is empty too.
    if (a.Area.value_or(QString()) != ReadConfigArea())
        throw EImportException(QStringLiteral("请使用对应地区的文件导入！"));

    // The content members are references to the local texts above, so nothing is copied; those
    // texts must outlive the loop below. The Chinese labels are decoded as UTF-8.
    const struct {
        const char* name;
        const QString& content;
        const char* variable;
    } attributes[] = {
        {"预算软件锁号", serial, "YSSoftCode"},
        {"工程计价依据", basis, "Basis"},
        {"工程唯一编码", guid, "GUID"},
    };
    for (const auto& r : attributes)
        db_.InsertValues(table, kJBXX,
                         {db_.NewHandle(), 0, FreshUid(), QString(), QString::fromUtf8(r.name), QString(), r.content,
                          QString(), QString::fromLatin1(r.variable)});

    // Takes the place of the bidder item left out of the first loop in real-name mode: Content is
    // the SNName attribute of the file, while UID, Name and Remark come from the project. Without
    // a bidder row in the project nothing is written.
    if (ReadRealNameMode() && !skipChecks_)
        if (const int row = project.Find(kBidder); row >= 0)
            db_.InsertValues(table, kJBXX,
                             {db_.NewHandle(), 0, GuidValue(project.Text(row, "UID")), QString(),
                              project.Text(row, "Name"), QString(), snName, project.Text(row, "Remark"), kBidder});
}

// Rate sets are not compared with the project, so every one gets a new UID. A fee that cannot be
// read leaves its cell without a value and the row is still written.
void TXMLUnionData::UnionFLSZ() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Name,MeasuresFee,IndirectFee,ProfitFee,TaxesFee,Remark");
    for (const RateSetBBItem& r : doc_.rateSets)
        db_.InsertValues(QStringLiteral("FLSZ"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Name, Number(r.MeasuresFee), Number(r.IndirectFee),
                          Number(r.ProfitFee), Number(r.TaxesFee), r.Remark});
}

// Fills one of the four priced tables and its two composition tables. Project rows are matched by
// Variable, so a row without one gets a new UID.
void TXMLUnionData::UnionPriced(PricedSectionId id) {
    const PricedTables t = PricedTablesOf(id);
    const QString table = QString::fromLatin1(t.table);
    const QString dehl = table + QStringLiteral("_DEHL");
    const QString deqf = table + QStringLiteral("_DEQF");
    const TSnapshot project(provider_, t.getter, column_pairs::BOQ, "Variable");

    // Writes the composition rows under one priced row, whose handle arrives as owner and is
    // stored as PHandle. A null entry means there is no composition, which lets the callers pass a
    // lookup result unchecked.
    auto compositions = [&](const CompositionEntry* entry, int owner) {
        if (!entry)
            return;
        for (const CompositionRow& c : entry->rows) {
            // Decides the table of the row: a rate row goes to "_DEQF", anything else is a
            // resource and goes to "_DEHL".
            if (c.rate) {
                db_.InsertValues(deqf, kFeeComposition,
                                 {db_.NewHandle(), owner, FreshUid(), c.OrdCode, c.Name, c.Unit, Number(c.Rate),
                                  Number(c.Total), c.Remark, c.Formula, IntegerOrZero(c.FeeID)});
                continue;
            }
            // Names and prices come from the resource summary; the composition may set its own limit.
            static const ResourceSumItem none;
            // A code that the summary lacks does not drop the row: the default item stands in for
            // it, and the row keeps its own code, quantity and remark.
            const ResourceSumItem* found = data_.ResourceSum(c.Code);
            const ResourceSumItem& s = found ? *found : none;
            // A limit given in the composition wins whenever it is present. With 12.5 there and 10
            // in the summary the result is 12.5; without one it is 10; with unreadable text in the
            // composition it is 0 and not 10.
            const double limited = NumberOrZero(c.LimitedPrice ? *c.LimitedPrice : s.LimitedPrice);
            db_.InsertValues(dehl, kResourceComposition,
                             {db_.NewHandle(), owner, FreshUid(), s.OrdCode, c.Code, s.Name, s.Spe, s.Unit,
                              Number(c.Quantity), NumberOrZero(s.Price), limited, c.Remark, s.ResourceType});
        }
    };

    // The rows arrive one by one through the callback, and each is written together with its
    // compositions before the next is handled.
    data_.ForEachPriced(id, [&](const PricedRow& r) {
        const bool title = r.kind == PricedRowKind::Title;
        // Drawn ahead of the insert and kept, because the composition rows below need the same
        // number as their PHandle.
        const int handle = db_.NewHandle();
        // A title at depth 2 gets Type "2". With hasBRate set, Labor and Machine receive BRate and
        // BEquipmentRate, while the last two columns hold those values in either case. Ratio, Rate
        // and the other amounts stay empty when unreadable, but Mainflag and DEID fall back to 0.
        db_.InsertValues(
            table, kPricedColumns,
            {handle,
             0,
             project.Uid(r.Variable),
             r.OrdCode,
             r.Code,
             // Titles take their level from where they stand, whatever their own Type says.
             title ? QString::number(r.depth) : r.Type,
             r.Name,
             r.Attr,
             r.Unit,
             Number(r.Ratio),
             r.Formulas,
             Number(r.Quantity),
             Number(r.Rate),
             Number(r.Total),
             Number(r.EquipmentRate),
             Number(r.EquipmentTotal),
             Number(r.RateClass),
             Number(options_.hasBRate ? r.BRate : r.Labor),
             Number(options_.hasBRate ? r.BEquipmentRate : r.Machine),
             Number(r.Material),
             Number(r.Other),
             Number(r.Measures),
             Number(r.Overhead),
             Number(r.Fees),
             Number(r.Profit),
             Number(r.LaborReserve),
             Number(r.Materialreserve),
             Number(r.Taxes),
             Number(r.RatePrivilege),
             r.Remark,
             r.Variable,
             IntegerOrZero(r.Mainflag),
             r.RateGroup,
             IntegerOrZero(r.DEID),
             r.TechnicalTerm,
             Number(r.ArchitecturePriceUpper),
             Number(r.ArchitecturePriceLower),
             Number(r.EquipmentPriceUpper),
             Number(r.EquipmentPriceLower),
             Number(r.BRate),
             Number(r.BEquipmentRate)});
        // Compositions are looked up by Variable for every kind of row. A norm is looked up by its
        // DEID as well, so it can receive rows from both entries under the same handle.
        compositions(data_.ListEntry(r.Variable), handle);
        if (r.kind == PricedRowKind::Norm)
            compositions(data_.NormEntry(r.DEID), handle);
    });
}

// Handles two similar tables; "QTXM" selects the first, and any other text takes the getter,
// columns and rows of GCHZ. The same text is also the table name, so callers may pass only these
// two.
void TXMLUnionData::UnionLevels(const char* which) {
    const bool other = std::strcmp(which, "QTXM") == 0;
    const QString table = QString::fromLatin1(which);
    // Rows are matched by Name here, not by Variable as in the priced tables. The explicit spans
    // give both branches of the choice one type, whatever the sizes of the two pair lists.
    const TSnapshot project(provider_, other ? &IDataProvider::GetQTXM : &IDataProvider::GetGCHZ,
                            other ? std::span<const TColumnPair>(column_pairs::QTXM)
                                  : std::span<const TColumnPair>(column_pairs::GCHZ),
                            "Name");
    // The layouts differ by Quantity and Price, which only QTXM has; the two insert calls below
    // follow the same split.
    const QString cols = other ? QStringLiteral("Handle,PHandle,UID,OrdCode,Name,Unit,Quantity,Price,Total,Remark,"
                                                "Variable,iLevel")
                               : QStringLiteral("Handle,PHandle,UID,OrdCode,Name,Unit,Total,Remark,Variable,iLevel");
    for (const LevelRow& r : other ? doc_.otherProjects : doc_.costs) {
        // The nesting depth serves only when the file gives no level. A level that is present but
        // unreadable becomes 0, even for a row at depth 2.
        const QVariant level = r.Level ? IntegerOrZero(*r.Level) : QVariant(r.depth);
        if (other)
            db_.InsertValues(table, cols,
                             {db_.NewHandle(), 0, project.Uid(r.Name), r.OrdCode, r.Name, r.Unit, r.Quantity,
                              Number(r.Price), Number(r.Total), r.Remark, r.Variable, level});
        else
            db_.InsertValues(table, cols,
                             {db_.NewHandle(), 0, project.Uid(r.Name), r.OrdCode, r.Name, r.Unit, Number(r.Total),
                              r.Remark, r.Variable, level});
    }
}

// Matches project rows by Code, whereas UnionJGCL and UnionJGJX match theirs by Name.
void TXMLUnionData::UnionZYCL() {
    const TSnapshot project(provider_, &IDataProvider::GetZYCL, column_pairs::ZYCL, "Code");
    const QString cols =
        QStringLiteral("Handle,PHandle,UID,OrdCode,Code,Name,Spe,Unit,Quantity,Price,LimitedPrice,MaterialsBC,TC,Remark");
    // OrdCode is counted from 1 in file order, so the third item gets "3".
    int position = 0;
    for (const PrimaryMaterialsItem& r : doc_.primaryMaterials)
        db_.InsertValues(QStringLiteral("ZYCL"), cols,
                         {db_.NewHandle(), 0, project.Uid(r.Code), QString::number(++position), r.Code, r.Name, r.Spe,
                          r.Unit, Number(r.Quantity), Number(r.Price), Number(r.LimitedPrice), Number(r.MaterialsBC),
                          r.TC, r.Remark});
}

// The numeric columns receive the text of the file, so one value that is no number makes the store
// refuse the whole row. In UnionZYCL the same fault would only leave a cell empty. OrdCode is
// taken from the file and not counted.
void TXMLUnionData::UnionCJHZ() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,OrdCode,Code,Name,Spe,Unit,Quantity,Price,LimitedPrice,"
                                        "MaterialsBC,TC,Remark,ResourceType,ResourceMark");
    for (const ResourceSumItem& r : doc_.resourceSums)
        db_.InsertValues(QStringLiteral("CJHZ"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.OrdCode, r.Code, r.Name, r.Spe, r.Unit, StoreText(r.Quantity),
                          StoreText(r.Price), StoreText(r.LimitedPrice), StoreText(r.MaterialsBC), r.TC, r.Remark,
                          StoreText(r.ResourceType), Truth(r.ResourceMark)});
}

// Two fields change their names on the way: Price of the item goes to YSPrice, and
// SupplyConditions goes to SupplyCondition. OrdCode is counted from 1 as in UnionZYCL.
void TXMLUnionData::UnionJGCL() {
    const TSnapshot project(provider_, &IDataProvider::GetJGCL, column_pairs::JGCL, "Name");
    const QString cols = QStringLiteral(
        "Handle,PHandle,UID,OrdCode,Code,Name,Spe,Unit,Quantity,SupplyPrice,YSPrice,SupplyCondition,TC,Remark");
    int position = 0;
    for (const BiddingMaterialsItem& r : doc_.biddingMaterials)
        db_.InsertValues(QStringLiteral("JGCL"), cols,
                         {db_.NewHandle(), 0, project.Uid(r.Name), QString::number(++position), r.Code, r.Name, r.Spe,
                          r.Unit, Number(r.Quantity), Number(r.SupplyPrice), Number(r.Price), r.SupplyConditions, r.TC,
                          r.Remark});
}

// Reads the project by Name and numbers the rows itself, like UnionJGCL, but with Price and
// LimitedPrice under their own names.
void TXMLUnionData::UnionJGJX() {
    const TSnapshot project(provider_, &IDataProvider::GetJGJX, column_pairs::JGJX, "Name");
    const QString cols =
        QStringLiteral("Handle,PHandle,UID,OrdCode,Code,Name,Spe,Unit,Quantity,Price,LimitedPrice,Remark");
    int position = 0;
    for (const BiddingMachineItem& r : doc_.biddingMachines)
        db_.InsertValues(QStringLiteral("JGJX"), cols,
                         {db_.NewHandle(), 0, project.Uid(r.Name), QString::number(++position), r.Code, r.Name, r.Spe,
                          r.Unit, Number(r.Quantity), Number(r.Price), Number(r.LimitedPrice), r.Remark});
}

// Pebble and ConcreteBC are handed over as text, so an unreadable value there costs the whole row;
// in the other numeric columns it costs only the cell.
void TXMLUnionData::UnionPHB() {
    const QString cols = QStringLiteral(
        "Handle,PHandle,UID,OrdCode,Code,ConcreteStrength,CementStrength,Grading,WaterCementRatio,Cement,Sand,Pebble,"
        "Water,Admixture,Additive,Price,ConcreteBC,Remark,CementTotal,SandTotal,PebbleTotal,WaterTotal,AdmixtureTotal,"
        "AdditiveTotal");
    for (const ConcreteListItem& r : doc_.concreteList)
        db_.InsertValues(QStringLiteral("PHB"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.OrdCode, r.Code, r.ConcreteStrength, r.CementStrength,
                          r.Grading, r.WaterCementRatio, Number(r.Cement), Number(r.Sand), StoreText(r.Pebble),
                          Number(r.Water), Number(r.Admixture), Number(r.Additive), Number(r.Price),
                          StoreText(r.ConcreteBC), r.Remark, Number(r.CementTotal), Number(r.SandTotal),
                          Number(r.PebbleTotal), Number(r.WaterTotal), Number(r.AdmixtureTotal),
                          Number(r.AdditiveTotal)});
}

// PHandle is 0, so these prices are not tied to a single row of PHB; Code is what identifies the
// material.
void TXMLUnionData::UnionPHB_CL() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Unit,LimitedPrice,MaterialsBC");
    for (const MaterialPriceItem& r : doc_.concreteMaterials)
        db_.InsertValues(QStringLiteral("PHB_CL"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Unit, Number(r.LimitedPrice), Number(r.MaterialsBC)});
}

// The values are set two to a line and follow the 32 names of the list pair by pair. Mark goes
// through Integer, so an unreadable mark is stored as no value and cannot be mistaken for 0.
void TXMLUnionData::UnionJXTB() {
    const QString cols = QStringLiteral(
        "Handle,PHandle,UID,OrdCode,Code,Name,Spe,FirstKindCost,Labour,Gasoline,Diesel,Electricity,Wind,Water,Coal,"
        "Firewood,SecondKindCost,Total,MachineBC,Remark,Depreciation,Service,Installation,Mark,LabourTotal,"
        "GasolineTotal,DieselTotal,ElectricityTotal,WindTotal,WaterTotal,CoalTotal,FirewoodTotal");
    for (const MachineryListItem& r : doc_.machineryList)
        db_.InsertValues(QStringLiteral("JXTB"), cols,
                         {db_.NewHandle(),         0,
                          FreshUid(),                r.OrdCode,
                          r.Code,                  r.Name,
                          r.Spe,                   Number(r.FirstKindCost),
                          Number(r.Labour),        Number(r.Gasoline),
                          Number(r.Diesel),        Number(r.Electricity),
                          Number(r.Wind),          Number(r.Water),
                          Number(r.Coal),          Number(r.Firewood),
                          Number(r.SecondKindCost), Number(r.Total),
                          Number(r.MachineBC),     r.Remark,
                          Number(r.Depreciation),  Number(r.Service),
                          Number(r.Installation),  Integer(r.Mark),
                          Number(r.LabourTotal),   Number(r.GasolineTotal),
                          Number(r.DieselTotal),   Number(r.ElectricityTotal),
                          Number(r.WindTotal),     Number(r.WaterTotal),
                          Number(r.CoalTotal),     Number(r.FirewoodTotal)});
}

// Uses the same item type as UnionPHB_CL, but this table has no MaterialsBC column, so that field
// is not written.
void TXMLUnionData::UnionJXTB_CL() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Unit,LimitedPrice");
    for (const MaterialPriceItem& r : doc_.machineryMaterials)
        db_.InsertValues(QStringLiteral("JXTB_CL"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Unit, Number(r.LimitedPrice)});
}

// The caller pairs the table with its list of items, which works for FDJ, SDJ and DDJ because they
// share one layout. Total is passed as text, so a row whose total is no number is refused by the
// store.
void TXMLUnionData::UnionUnitPrices(const char* table, const std::vector<UnitPriceItem>& items) {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Name,Unit,Fomulas,Total,Remark");
    for (const UnitPriceItem& r : items)
        db_.InsertValues(QString::fromLatin1(table), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Name, r.Unit, r.Formulas, StoreText(r.Total),
                          r.Remark});
}

// Has Price and Ratio besides the columns of the other unit prices, hence its own writer. Total is
// converted here first, so unreadable text leaves an empty cell and the row stays.
void TXMLUnionData::UnionSSL() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Name,Unit,Fomulas,Price,Ratio,Total,Remark");
    for (const UnitPriceItem& r : doc_.ballastPrices)
        db_.InsertValues(QStringLiteral("SSL"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Name, r.Unit, r.Formulas, Number(r.Price),
                          Number(r.Ratio), Number(r.Total), r.Remark});
}

// Reads the same item type as UnionSSL but stores only code, name, formula and price, the four own
// columns of this table.
void TXMLUnionData::UnionSSLGX() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Code,Name,Fomulas,Price");
    for (const UnitPriceItem& r : doc_.ballastList)
        db_.InsertValues(QStringLiteral("SSLGX"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.Code, r.Name, r.Formulas, Number(r.Price)});
}

// Dq and Dj are filled from the fields dq and dj of the row, which stand beside the item's own
// OrdCode. The column is spelled "Formulas" here, as in the schema of this table.
void TXMLUnionData::UnionRGYS() {
    const QString cols = QStringLiteral("Handle,PHandle,UID,Dq,Dj,OrdCode,Name,Formulas,Total");
    for (const LaborRow& r : doc_.labor)
        db_.InsertValues(QStringLiteral("RGYS"), cols,
                         {db_.NewHandle(), 0, FreshUid(), r.dq, r.dj, r.OrdCode, r.Name, r.Formulas, Number(r.Total)});
}

} // namespace ruvo
