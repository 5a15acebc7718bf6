// Comparing two projects row by row through the field catalogue.

#include "project_compare.h"

#include "error.h"
#include "float_text.h"
#include "folders.h"
#include "money.h"
#include "null_number.h"
#include "rv_xml_database.h"
#include "tables.h"
#include "tender_intake.h"
#include "xml_document.h"
#include "zip_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <deque>

namespace ruvo {

bool IsBoqTable(TableId t) { return t == TableId::JZGC || t == TableId::JDGC || t == TableId::JSGC || t == TableId::CSXM; }

// A table without the 类别 column and a kind text that is not a number both give 0. Every caller
// here tests for the range 1 to 9, so such rows fall outside the tender's items.
int RowKindOf(const TDataItem& row) {
    const FieldDef* f = row.Type().Field(std::string_view("类别"));
    return f ? row.Text(*f).trimmed().toInt() : 0;
}

bool IsFixedByTender(const TDataItem& row) {
    const std::int32_t lock = row.FlagLock();
    return lock >= 0 && lock <= 10;
}

// --- Reading a project -------------------------------------------------------------------------

TProjectSnapshot::~TProjectSnapshot() {
    // The single projects hold their table files open: they go before the folder.
    sprjs_.clear();
    project_.reset();
}

// Reduces each accepted file type to one inner package, unpacks that package to work/, then loads
// ATemp.xml and the single projects from there. Any step that fails throws, and the half-built
// snapshot is released with its temporary folder.
std::unique_ptr<TProjectSnapshot> TProjectSnapshot::Read(const QString& path, const QString& archivePassword,
                                                         IUserInteraction* ui) {
    if (!QFileInfo(path).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<TProjectSnapshot> s(new TProjectSnapshot);
    if (!s->dir_.isValid())
        throw Error(QStringLiteral("无法为“%1”建立临时文件夹").arg(path));
    s->guard_.Set(s->dir_.path());
    s->path_ = QFileInfo(path).absoluteFilePath();
    s->name_ = QFileInfo(path).completeBaseName();
    const QString ext = QFileInfo(path).suffix().toLower();
    QString package;
    if (ext == u"rd") {
        package = path;
    } else if (ext == u"zbs" || ext == u"tbs") {
        // The outer archive goes to file/ and the package inside it to work/, so files of the same
        // name in the two layers cannot overwrite each other.
        const QString outer = s->dir_.filePath(QStringLiteral("file/"));
        TZipReadOptions options;
        options.password = archivePassword;
        ExtractZipContainer(path, outer, options);
        pugi::xml_document bus;
        LoadXmlDocument(outer + QStringLiteral("BusConf.xml"), bus);
        // BusConf.xml lists the files of the archive, and the entry of type .RD, in either letter
        // case, names the package. With several such entries the last one is taken.
        for (pugi::xml_node f : bus.document_element().child("files").children("file"))
            if (QString::fromUtf8(f.attribute("type").value()).compare(QStringLiteral(".RD"), Qt::CaseInsensitive) == 0)
                package = outer + PlainFileName(Utf8(f.attribute("name").value()));
        if (package.isEmpty() || !QFileInfo::exists(package))
            throw Error(QStringLiteral("文件“%1”中没有工程文件").arg(path));
    } else if (ext == u"招标文件" || ext == u"补充文件") {
        const TTenderIntakeResult intake = ImportTenderFile(path, {}, ui);
        package = TenderIntakeFolder() + intake.packageName;
        // The package name is tested as well as the path: with an empty name the path would be the
        // intake folder itself, and an existence check alone would accept it.
        if (!intake.success || intake.packageName.isEmpty() || !QFileInfo::exists(package))
            throw Error(QStringLiteral("无效招标文件：“%1”").arg(path));
    } else {
        throw Error(QStringLiteral("文件“%1”不是工程文件、招标文件或投标文件，无法比较").arg(path));
    }
    s->work_ = s->dir_.filePath(QStringLiteral("work/"));
    ExtractZipContainer(package, s->work_);
    const QString xml = s->work_ + QStringLiteral("ATemp.xml");
    if (!QFileInfo::exists(xml))
        throw Error(QStringLiteral("文件“%1”中没有工程数据（缺少 ATemp.xml）").arg(path));
    s->project_ = std::make_unique<TRVXmlDataBase>(xml);
    const bool basicInfo = s->project_->LoadXml();
    // The snapshot is passed as the host of its single projects, so name_ and work_ have to be set
    // by now. It lives on the heap, so its address stays the same when the unique_ptr is returned.
    s->sprjs_ = LoadSingleProjects(xml, s.get());
    // This comes last because it takes the single projects as well as the project file, together
    // with the result of LoadXml.
    MigrateBasicInfo(*s->project_, basicInfo, s->sprjs_);
    return s;
}

// A missing file and one that cannot be opened both give an empty array, which looks the same as
// an empty explanation.
QByteArray TProjectSnapshot::BidExplanation() const {
    QFile f(work_ + QStringLiteral("ATemp.tb"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// --- Fields --------------------------------------------------------------------------------------

namespace {

// Identity and lock level are not content: a row whose GUID or FlagLock alone differs is not
// reported as changed.
bool Skipped(const FieldDef& f) {
    return f.reserved || f.kind == FieldKind::Guid || f.Named("FlagLock");
}

// Compares the stored values, not the displayed text. Text is not trimmed, and numbers must be
// exactly equal with no tolerance. Both rows are read through one field definition, so they must
// be of the same record type.
bool SameField(const TDataItem& a, const TDataItem& b, const FieldDef& f) {
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Chars:
        return a.RawTextView(f) == b.RawTextView(f);
    case FieldKind::Number:
        return a.Number(f) == b.Number(f);
    case FieldKind::Integer:
        return a.Integer(f) == b.Integer(f);
    case FieldKind::Flag:
        return a.Flag(f) == b.Flag(f);
    case FieldKind::Guid:
        return std::memcmp(a.Data() + f.offset, b.Data() + f.offset, 16) == 0;
    }
    return true;
}

bool SameContent(const TDataItem& a, const TDataItem& b) {
    for (const FieldDef& f : a.Type().fields)
        if (!Skipped(f) && !SameField(a, b, f))
            return false;
    return true;
}

// Lines are compared by position, without matching. Two lists holding the same lines in another
// order therefore count as different, and so do lists of unequal length.
bool SameSubList(const TDataList& a, const TDataList& b) {
    if (a.Count() != b.Count())
        return false;
    for (int i = 0; i < a.Count(); ++i)
        if (!SameContent(*a.Items(i), *b.Items(i)))
            return false;
    return true;
}

// The order of the captions is the order of preference; the first one the record type has wins.
const FieldDef* FirstField(const RecordType& type, std::initializer_list<const char*> captions) {
    for (const char* c : captions)
        if (const FieldDef* f = type.Field(std::string_view(c)))
            return f;
    return nullptr;
}

bool InList(const FieldDef& f, std::initializer_list<const char*> captions) {
    for (const char* c : captions)
        if (f.Named(c))
            return true;
    return false;
}

} // namespace

QString FieldText(const TDataItem& row, const FieldDef& f) {
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Chars:
        return row.Text(f);
    case FieldKind::Number: {
        const double v = row.Number(f);
        // A null number is shown as empty text, so it can be told from a real zero in the old and
        // new values of a finding.
        return IsNull(v) ? QString() : FloatText(v);
    }
    case FieldKind::Integer: {
        const std::int32_t v = row.Integer(f);
        return IsNull(v) ? QString() : QString::number(v);
    }
    case FieldKind::Flag:
        return row.Flag(f) ? QStringLiteral("1") : QStringLiteral("0");
    case FieldKind::Guid:
        return GuidToString(row.Data() + f.offset);
    }
    return {};
}

// The answer depends on the row as well as the field, because the kind, the lock level or the 引用号
// decides. The row has to be the tender's own: a bid that altered its 类别 or 引用号 would otherwise be
// judged by the altered value.
bool IsTenderField(TableId table, const FieldDef& f, const TDataItem& tenderRow) {
    if (IsBoqTable(table)) {
        const int kind = RowKindOf(tenderRow);
        if (kind < 1 || kind > 9) // norm lines are the bidder's build-up
            return false;
        if (InList(f, {"序号", "项目编码", "类别", "项目名称", "项目特征", "单位", "计算公式", "数量", "主要技术条款编码",
                       "建安单价上限", "建安单价下限", "设备费单价上限", "设备费单价下限"}))
            return true;
        // A provisional sum is priced by the tender.
        return kind == 7 && InList(f, {"建安单价", "建安合价", "设备费单价", "设备费合价"});
    }
    switch (table) {
    case TableId::QTXM:
        if (InList(f, {"序号", "项目名称", "单位", "引用号"}))
            return true;
        // Amounts in this table belong to the bidder except on the row with this 引用号, whose
        // quantity, price and total are held to the tender's.
        return tenderRow.Text("引用号").trimmed() == u"YSST_QTXM_YLJ" && InList(f, {"数量", "单价", "合计"});
    case TableId::GCHZ:
        return InList(f, {"序号", "项目名称", "单位", "引用号"});
    case TableId::ZYCL:
    case TableId::JGJX:
        return InList(f, {"编码", "材料名称", "型号规格", "计量单位"});
    case TableId::JGCL:
        return InList(f, {"编码", "材料名称", "型号规格", "计量单位", "供应单价", "供应条件"});
    case TableId::JBXX: {
        if (!IsFixedByTender(tenderRow))
            return false;
        if (InList(f, {"项目名称", "引用号", "单位"}))
            return true;
        // The bidder's own rows and the bid price are filled in by the bid.
        const QString key = tenderRow.Text("引用号").trimmed();
        // The content of a fixed row must stay, unless its 引用号 starts with JBXX_TB_ or is
        // YSST_GCHZ_HJ. The row's name, 引用号 and unit stay protected even then, as they were
        // accepted above.
        return f.Named("内容") && !key.startsWith(QStringLiteral("JBXX_TB_")) && key != u"YSST_GCHZ_HJ";
    }
    default:
        return false;
    }
}

namespace {

// In the bills the row kind decides, and kinds 1 to 9 may not be dropped. In the other tables
// listed the lock level decides, so a bidder may delete rows the tender did not fix.
bool RemovalIsConformity(TableId table, const TDataItem& oldRow) {
    if (IsBoqTable(table)) {
        const int kind = RowKindOf(oldRow);
        return kind >= 1 && kind <= 9;
    }
    switch (table) {
    case TableId::JBXX:
    case TableId::GCHZ:
    case TableId::QTXM:
    case TableId::ZYCL:
    case TableId::JGCL:
    case TableId::JGJX:
        return IsFixedByTender(oldRow);
    default:
        return false;
    }
}

// Only new bill rows of kinds 1 to 9 count against a bid. Rows added to other tables, and bill
// rows of any other kind, are listed as plain differences.
bool AdditionIsConformity(TableId table, const TDataItem& newRow) {
    const int kind = RowKindOf(newRow);
    return IsBoqTable(table) && kind >= 1 && kind <= 9;
}

// The second identity of a row, after its GUID; empty when it has none. `stage` 0: the code, 1: the
// variable (BOQ tables only).
struct KeyFields {
    // A pointer stays null when the table has no such column, so the users of these fields test
    // for null where a column is optional. One set is built from the old list's type and serves
    // both lists.
    const FieldDef *code = nullptr, *kind = nullptr, *variable = nullptr, *reference = nullptr, *plainCode = nullptr,
                   *name = nullptr;
    explicit KeyFields(const RecordType& t)
        : code(t.Field(std::string_view("项目编码"))), kind(t.Field(std::string_view("类别"))),
          variable(t.Field(std::string_view("变量"))), reference(t.Field(std::string_view("引用号"))),
          plainCode(t.Field(std::string_view("编码"))),
          name(FirstField(t, {"项目名称", "名称", "材料名称", "机械名称", "费率名称", "费用名称"})) {}
};

// Builds one key per row, at the row's own index. In a bill, a row with code A1 and kind 6 gets
// "A1|6", and a row below it with code X and kind 10 gets "A1/X|10". The same norm under two items
// thus has two different keys.
std::vector<QString> Keys(const TDataList& list, const KeyFields& k, int stage) {
    std::vector<QString> keys(static_cast<std::size_t>(list.Count()));
    QString parent;
    for (int i = 0; i < list.Count(); ++i) {
        const TDataItem& row = *list.Items(i);
        QString key;
        if (k.code && k.kind) {
            const QString kind = row.Text(*k.kind).trimmed();
            const int code = kind.toInt();
            const QString own = (stage == 0 ? row.Text(*k.code) : row.Text(*k.variable)).trimmed();
            // Lines below a bill item are told apart within their item.
            const QString prefix = code >= 9 ? parent + QLatin1Char('/') : QString();
            // Kinds up to 8 become the parent of the rows that follow; kind 9 is prefixed but
            // never a parent itself. The parent text is the code, or the variable when the code is
            // empty, in both stages. It is also replaced by an empty text, so a later line cannot
            // inherit an earlier item.
            if (code <= 8) {
                const QString c = row.Text(*k.code).trimmed();
                parent = c.isEmpty() ? row.Text(*k.variable).trimmed() : c;
            }
            // A row without its own code or variable keeps an empty key, even below a parent, and
            // MatchRows leaves empty keys out of that stage.
            if (!own.isEmpty())
                key = prefix + own + QLatin1Char('|') + kind;
        } else if (stage == 0) {
            // The choice is made row by row: a row with an empty 引用号 falls back to its 编码, then to
            // its name.
            for (const FieldDef* f : {k.reference, k.plainCode, k.name}) {
                if (!f)
                    continue;
                key = row.Text(*f).trimmed();
                if (!key.isEmpty())
                    break;
            }
        }
        keys[static_cast<std::size_t>(i)] = key;
    }
    return keys;
}

// Indices of the longest run of matched rows whose new positions keep the old order.
std::vector<bool> InOrder(const std::vector<std::pair<int, int>>& pairs) {
    // Each entry of tails holds the smallest new position that can end a rising run of that
    // length, and tailIndex holds the pair it came from. New positions 2, 0, 1 give tails {2},
    // then {0}, then {0, 1}. Walking back keeps the second and third pairs, so only the first row
    // counts as moved, not all three.
    const std::size_t n = pairs.size();
    std::vector<int> tailIndex, previous(n, -1);
    std::vector<int> tails;
    for (std::size_t i = 0; i < n; ++i) {
        const int v = pairs[i].second;
        // MatchRows uses a new row at most once, so no position occurs twice and the run rises
        // strictly.
        const auto it = std::lower_bound(tails.begin(), tails.end(), v);
        const std::size_t pos = static_cast<std::size_t>(it - tails.begin());
        if (it == tails.end()) {
            tails.push_back(v);
            tailIndex.push_back(static_cast<int>(i));
        } else {
            *it = v;
            tailIndex[pos] = static_cast<int>(i);
        }
        // Links the pair to the end of the run one shorter. The link must be stored now, because
        // later pairs may replace that entry of tailIndex.
        previous[i] = pos > 0 ? tailIndex[pos - 1] : -1;
    }
    std::vector<bool> keep(n, false);
    // Starts at the end of the longest run and follows the links back; with no pairs it does not
    // start at all.
    for (int i = tailIndex.empty() ? -1 : tailIndex.back(); i >= 0; i = previous[static_cast<std::size_t>(i)])
        keep[static_cast<std::size_t>(i)] = true;
    return keep;
}

void Describe(TRowDiff& d, TableId table, const TDataItem& row, const KeyFields& k) {
    if (const FieldDef* f = row.Type().Field(std::string_view("序号")))
        d.number = row.Text(*f);
    // The first non-empty text is shown, with 引用号 last. This order is for display only and differs
    // from the one Keys uses for matching.
    for (const FieldDef* f : {k.code, k.plainCode, k.reference})
        if (f && d.code.isEmpty())
            d.code = row.Text(*f);
    if (k.name)
        d.name = row.Text(*k.name);
    if (IsBoqTable(table))
        d.kind = RowKindLabel(row.Text(*k.kind).trimmed());
    if (row.Type().HasGuid())
        d.guid = GuidToString(row.Guid());
}

// Matches the rows, finds which matched rows left the old order, then walks the new list once to
// write the findings. Matched rows that are equal and in order produce nothing, so an empty result
// means no difference was found.
TTableDiff CompareTable(TableId table, const TDataList& a, const TDataList& b) {
    TTableDiff out;
    out.table = table;
    const TRowMatch m = MatchRows(table, a, b);
    const KeyFields k(a.Type());
    std::vector<std::pair<int, int>> pairs;
    // The pairs are collected in ascending old index, which InOrder relies on: it looks only at
    // the new positions.
    for (int i = 0; i < a.Count(); ++i)
        if (m.oldToNew[static_cast<std::size_t>(i)] >= 0)
            pairs.emplace_back(i, m.oldToNew[static_cast<std::size_t>(i)]);
    const std::vector<bool> inOrder = InOrder(pairs);
    std::vector<bool> moved(static_cast<std::size_t>(a.Count()), false);
    // The result of InOrder is indexed by pair, while moved is indexed by old row, so it is
    // carried over through the pair's old index.
    for (std::size_t p = 0; p < pairs.size(); ++p)
        moved[static_cast<std::size_t>(pairs[p].first)] = !inOrder[p];

    // Findings in the order of the new rows, each removed row after the new row before which it stood.
    auto oldRow = [&](int i) {
        const TDataItem& row = *a.Items(i);
        TRowDiff d;
        d.change = TRowChange::Removed;
        d.oldIndex = i;
        Describe(d, table, row, k);
        d.conformity = RemovalIsConformity(table, row);
        out.rows.push_back(std::move(d));
    };
    int nextOld = 0;
    // nextOld only goes forward, so each removed row is reported once however often this is
    // called.
    auto flushRemoved = [&](int upTo) {
        for (; nextOld < upTo; ++nextOld)
            if (m.oldToNew[static_cast<std::size_t>(nextOld)] < 0)
                oldRow(nextOld);
    };
    for (int j = 0; j < b.Count(); ++j) {
        const TDataItem& nrow = *b.Items(j);
        const int i = m.newToOld[static_cast<std::size_t>(j)];
        if (i < 0) {
            TRowDiff d;
            d.change = TRowChange::Added;
            d.newIndex = j;
            Describe(d, table, nrow, k);
            d.conformity = AdditionIsConformity(table, nrow);
            out.rows.push_back(std::move(d));
            continue;
        }
        // A moved row must not release the removed rows before its old place. With old rows A, B,
        // C, D and new rows D, A, C, row D moved; flushing at D would report B first. Instead B is
        // reported when C is reached, between A and C where it stood.
        if (!moved[static_cast<std::size_t>(i)])
            flushRemoved(i);
        const TDataItem& orow = *a.Items(i);
        TRowDiff d;
        d.oldIndex = i;
        d.newIndex = j;
        d.matchedBy = m.matchedBy[static_cast<std::size_t>(i)];
        d.moved = moved[static_cast<std::size_t>(i)];
        for (const FieldDef& f : orow.Type().fields) {
            if (Skipped(f) || SameField(orow, nrow, f))
                continue;
            // The old row is passed as the tender row, so conformity has its meaning only when the
            // old project is the tender.
            const bool conformity = IsTenderField(table, f, orow);
            d.fields.push_back({f.Caption(), FieldText(orow, f), FieldText(nrow, f), conformity});
            d.conformity = d.conformity || conformity;
        }
        if (IsBoqTable(table)) {
            const auto& ob = static_cast<const TFBFXDataItem&>(orow);
            const auto& nb = static_cast<const TFBFXDataItem&>(nrow);
            // The build-ups are shown by their row counts alone, so a changed line in a list of
            // unchanged length reads "3 行 → 3 行". These differences never count against
            // conformity.
            const auto rows = [](const TDataList& l) { return QStringLiteral("%1 行").arg(l.Count()); };
            if (!SameSubList(ob.DEHLList(), nb.DEHLList()))
                d.fields.push_back({QString::fromLatin1(SubBlockContent), rows(ob.DEHLList()), rows(nb.DEHLList()), false});
            if (!SameSubList(ob.DEQFList(), nb.DEQFList()))
                d.fields.push_back({QString::fromLatin1(SubBlockFee), rows(ob.DEQFList()), rows(nb.DEQFList()), false});
            if (d.moved && RowKindOf(orow) >= 1 && RowKindOf(orow) <= 9)
                d.conformity = true; // the order of the bill is the tender's
        }
        if (d.fields.empty() && !d.moved)
            continue;
        // Changed takes precedence when a row was both changed and moved; the moved flag keeps the
        // second fact for DifferenceText.
        d.change = d.fields.empty() ? TRowChange::Moved : TRowChange::Changed;
        Describe(d, table, nrow, k);
        out.rows.push_back(std::move(d));
    }
    // Reports the removed rows that stood after the last matched row still in order, or all of
    // them when the new list is empty.
    flushRemoved(a.Count());
    return out;
}

// A table missing on either side is passed over rather than reported as added or removed rows.
void AddTable(std::vector<TTableDiff>& tables, TableId id, const TDataList* a, const TDataList* b) {
    if (!a || !b)
        return;
    TTableDiff t = CompareTable(id, *a, *b);
    if (!t.rows.empty())
        tables.push_back(std::move(t));
}

} // namespace

// Runs the stages from the strongest identity to the weakest. A pair made in one stage is final,
// and later stages see only the rows still free on both sides. All results start as unmatched.
TRowMatch MatchRows(TableId table, const TDataList& a, const TDataList& b) {
    TRowMatch m;
    m.oldToNew.assign(static_cast<std::size_t>(a.Count()), -1);
    m.newToOld.assign(static_cast<std::size_t>(b.Count()), -1);
    m.matchedBy.assign(static_cast<std::size_t>(a.Count()), QString());
    const auto pair = [&](int i, int j, const QString& how) {
        m.oldToNew[static_cast<std::size_t>(i)] = j;
        m.newToOld[static_cast<std::size_t>(j)] = i;
        m.matchedBy[static_cast<std::size_t>(i)] = how;
    };
    // Keys of the new side, each with its rows in order; the old rows take them in order.
    const auto stage = [&](const std::vector<QString>& oldKeys, const std::vector<QString>& newKeys, const QString& how) {
        // Duplicate keys pair up in list order. If a key occurs twice in the old list and three
        // times in the new one, the first two pairs are made and the third new row stays
        // unmatched.
        QHash<QString, std::deque<int>> free;
        for (int j = 0; j < b.Count(); ++j)
            if (m.newToOld[static_cast<std::size_t>(j)] < 0 && !newKeys[static_cast<std::size_t>(j)].isEmpty())
                free[newKeys[static_cast<std::size_t>(j)]].push_back(j);
        if (free.isEmpty())
            return;
        for (int i = 0; i < a.Count(); ++i) {
            if (m.oldToNew[static_cast<std::size_t>(i)] >= 0 || oldKeys[static_cast<std::size_t>(i)].isEmpty())
                continue;
            const auto it = free.find(oldKeys[static_cast<std::size_t>(i)]);
            if (it == free.end() || it->empty())
                continue;
            pair(i, it->front(), how);
            it->pop_front();
        }
    };
    if (a.Type().HasGuid()) {
        const auto guids = [](const TDataList& l) {
            std::vector<QString> keys(static_cast<std::size_t>(l.Count()));
            static const TGuid zero{};
            for (int i = 0; i < l.Count(); ++i) {
                const TGuid g = l.Items(i)->Guid();
                // Rows with a zero GUID keep an empty key. Otherwise they would all share one key
                // and be paired with each other regardless of content, before their codes were
                // looked at.
                if (g != zero)
                    keys[static_cast<std::size_t>(i)] =
                        QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(g.data()), 16).toHex());
            }
            return keys;
        };
        stage(guids(a), guids(b), QStringLiteral("GUID"));
    }
    const KeyFields k(a.Type());
    if (IsBoqTable(table)) {
        // Keys are built over the complete lists, matched rows included, since a line's key needs
        // the item above it.
        stage(Keys(a, k, 0), Keys(b, k, 0), QStringLiteral("项目编码"));
        stage(Keys(a, k, 1), Keys(b, k, 1), QStringLiteral("变量"));
    } else {
        QString how = QStringLiteral("名称");
        // The label is chosen per table: the first of these columns the record type has, or 名称
        // when it has neither.
        for (const FieldDef* f : {k.reference, k.plainCode})
            if (f) {
                how = f->Caption();
                break;
            }
        stage(Keys(a, k, 0), Keys(b, k, 0), how);
    }
    return m;
}

// Each pass pairs only projects still free on both sides, and a new project is taken once. The
// passes run over the whole list in turn, so a match by identifier is never lost to a match by
// name.
std::vector<int> MatchSingleProjects(const TSPrjList& a, const TSPrjList& b) {
    std::vector<int> out(a.size(), -1);
    std::vector<bool> taken(b.size(), false);
    const auto pass = [&](auto same) {
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (out[i] >= 0)
                continue;
            for (std::size_t j = 0; j < b.size(); ++j)
                if (!taken[j] && same(*a[i], *b[j])) {
                    out[i] = static_cast<int>(j);
                    taken[j] = true;
                    break;
                }
        }
    };
    pass([](TSPrjData& x, TSPrjData& y) {
        return !x.SPrjGuid().isEmpty() && x.SPrjGuid().compare(y.SPrjGuid(), Qt::CaseInsensitive) == 0;
    });
    pass([](TSPrjData& x, TSPrjData& y) { return !x.Name().isEmpty() && x.Name() == y.Name(); });
    // Accepts any two projects, so the leftovers are paired in list order. Afterwards a project is
    // unmatched only where the counts differ: three old and two new leave one old project at -1.
    pass([](TSPrjData&, TSPrjData&) { return true; });
    return out;
}

TProjectDiff CompareProjects(const TProjectView& a, const TProjectView& b, const TCompareOptions& options) {
    TProjectDiff out;
    if (options.sprj < 0) {
        AddTable(out.project, TableId::JBXX, &a.project->JBXX(), &b.project->JBXX());
        AddTable(out.project, TableId::QTZYXM, &a.project->QTZYXM(), &b.project->QTZYXM());
    }
    // All single projects are matched even when one is asked for, so that one gets the same
    // partner as in a full comparison.
    const std::vector<int> match = MatchSingleProjects(*a.sprjs, *b.sprjs);
    std::vector<bool> seen(b.sprjs->size(), false);
    for (std::size_t i = 0; i < a.sprjs->size(); ++i) {
        if (options.sprj >= 0 && static_cast<int>(i) != options.sprj)
            continue;
        TSPrjData& s = *(*a.sprjs)[i];
        TSPrjDiff d;
        d.oldIndex = static_cast<int>(i);
        d.newIndex = match[i];
        d.name = s.Name();
        d.guid = s.SPrjGuid();
        // An old project without a partner keeps newIndex -1 and no tables; the entry itself is
        // the finding.
        if (match[i] >= 0) {
            TSPrjData& t = *(*b.sprjs)[static_cast<std::size_t>(match[i])];
            seen[static_cast<std::size_t>(match[i])] = true;
            d.name = t.Name();
            for (const TableDef& table : Tables())
                if (table.id != TableId::JBXX && table.id != TableId::QTZYXM)
                    AddTable(d.tables, table.id, s.DataBase().List(table.id), t.DataBase().List(table.id));
        }
        // Matched projects are entered even when none of their tables differ, so the size of this
        // list is not a count of findings.
        out.sprjs.push_back(std::move(d));
    }
    // With one project selected, seen is filled for its partner only, and the remaining new
    // projects would wrongly appear as added.
    if (options.sprj < 0)
        for (std::size_t j = 0; j < b.sprjs->size(); ++j)
            if (!seen[j]) {
                TSPrjDiff d;
                d.newIndex = static_cast<int>(j);
                d.name = (*b.sprjs)[j]->Name();
                d.guid = (*b.sprjs)[j]->SPrjGuid();
                out.sprjs.push_back(std::move(d));
            }
    return out;
}

int TTableDiff::Conformity() const {
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const TRowDiff& r) { return r.conformity; }));
}

int TSPrjDiff::Conformity() const {
    // A single project missing on one side is a departure of the whole project.
    int n = (oldIndex < 0 || newIndex < 0) ? 1 : 0;
    for (const TTableDiff& t : tables)
        n += t.Conformity();
    return n;
}

int TProjectDiff::Conformity() const {
    int n = 0;
    for (const TTableDiff& t : project)
        n += t.Conformity();
    for (const TSPrjDiff& s : sprjs)
        n += s.Conformity();
    return n;
}

// Counts rows, not fields: a row with five changed fields is one finding, and so is a single
// project present on one side only.
int TProjectDiff::Findings() const {
    int n = 0;
    for (const TTableDiff& t : project)
        n += static_cast<int>(t.rows.size());
    for (const TSPrjDiff& s : sprjs) {
        n += (s.oldIndex < 0 || s.newIndex < 0) ? 1 : 0;
        for (const TTableDiff& t : s.tables)
            n += static_cast<int>(t.rows.size());
    }
    return n;
}

// The first row is the tender's, as it decides which fields are protected. Fields the comparison
// skips are left out here too.
QStringList TenderFieldsChanged(TableId table, const TDataItem& a, const TDataItem& b) {
    QStringList out;
    for (const FieldDef& f : a.Type().fields)
        if (!Skipped(f) && IsTenderField(table, f, a) && !SameField(a, b, f))
            out << f.Caption();
    return out;
}

bool SameFieldValue(const TDataItem& a, const TDataItem& b, const FieldDef& field) { return SameField(a, b, field); }

QString DifferenceText(const TRowDiff& r) {
    QStringList parts;
    for (const TFieldDiff& f : r.fields)
        parts << QStringLiteral("%1：%2 → %3").arg(f.field, f.oldValue, f.newValue);
    // The order is mentioned only beside changed fields. A row that merely moved gives an empty
    // text, since its change word already says so.
    if (r.moved && r.change == TRowChange::Changed)
        parts << QStringLiteral("行序已变");
    return parts.join(QStringLiteral("；"));
}

QString RowChangeText(TRowChange change) {
    switch (change) {
    case TRowChange::Added:
        return QStringLiteral("新增");
    case TRowChange::Removed:
        return QStringLiteral("删除");
    case TRowChange::Moved:
        return QStringLiteral("移动");
    case TRowChange::Changed:
        return QStringLiteral("修改");
    }
    return {};
}

} // namespace ruvo
