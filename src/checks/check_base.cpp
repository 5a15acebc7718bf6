#include "check_base.h"

#include <algorithm>
#include <unordered_map>

#include "calculator_manager.h"
#include "tables.h"

namespace ruvo {

TCheckBase::TCheckBase(const TCheckConfigItem& rule, const TCheckContext& context) : rule_(rule), context_(context) {}

TCheckBase::~TCheckBase() = default;

void TCheckBase::Check(TRVDataBase* /*database*/, const ProgressCallback& progress) {
    progress_ = progress;
}

void TCheckBase::Progress(int index, int count, const QString& message) const {
    if (progress_)
        progress_(index, count, message);
}

ICalculatorManger& TCheckBase::Calculator() const {
    return context_.calculator ? *context_.calculator : CalculatorMgr();
}

bool CodeAndName(const TDataItem& row, QString& code, QString& name) {
    struct Source {
        const RecordType* type;
        const char* code;
        const char* name; // nullptr: the finding shows no name
    };
    // The order in which the row classes have always been tried; each record type appears once.
    static const Source sources[] = {
        {&records::JBXX, "序号", "项目名称"},      {&records::FeeCal, "序号", "费率名称"},
        {&records::DEQF, "序号", "费用名称"},      {&records::DEHL, "编码", "材料名称"},
        {&records::FBFX, "项目编码", "项目名称"},  {&records::PHB, "编码", nullptr},
        {&records::RCJUnit, "编码", "材料名称"},   {&records::OOUnit, "序号", "项目名称"},
        {&records::Construct, "编码", "机械名称"},
    };
    for (const Source& s : sources) {
        if (&row.Type() != s.type)
            continue;
        code = row.Text(CheckField(row, s.code));
        name = s.name ? row.Text(CheckField(row, s.name)) : QString();
        return true;
    }
    return false;
}

void TCheckBase::AddResult(const QString& module, const TGuid& guid, const TDataItem* row, const QString& value,
                           const QString& calValue) {
    if (!row || !context_.results)
        return;
    auto finding = std::make_shared<TCheckResult>();
    if (!CodeAndName(*row, finding->Code, finding->Name))
        return;
    finding->CheckType = rule_.CheckType;
    finding->MustRepear = rule_.MustRepear;
    finding->RowId = row->IndexInList() + 1;
    finding->TableId = GuidToString(guid);
    finding->Value = value;
    finding->CalValue = calValue;
    context_.results->AddResult(module, std::move(finding));
}

void TCheckBase::AddResult(const QString& module, const TDataItem* row, const QString& value, const QString& calValue) {
    if (!row)
        return;
    AddResult(module, row->Guid(), row, value, calValue);
}

Error TCheckBase::CheckError(const QString& module) const {
    return Error(QStringLiteral("检查") + rule_.Description + QStringLiteral("[") + module + QStringLiteral("]出错！"));
}

const FieldDef& CheckField(const TDataItem& row, const char* caption) {
    using Key = std::pair<const RecordType*, const char*>;
    struct KeyHash {
        std::size_t operator()(const Key& k) const noexcept {
            return std::hash<const void*>()(k.first) ^ (std::hash<const void*>()(k.second) << 1);
        }
    };
    thread_local std::unordered_map<Key, const FieldDef*, KeyHash> fields;
    const Key key{&row.Type(), caption};
    if (const auto it = fields.find(key); it != fields.end())
        return *it->second;
    const FieldDef& f = row.FieldNamed(caption);
    fields.emplace(key, &f);
    return f;
}

QByteArrayView TrimmedBytes(const TDataItem& row, const FieldDef& field) {
    const char* p = reinterpret_cast<const char*>(row.Data() + field.offset);
    qsizetype length = 0;
    if (field.kind == FieldKind::Text) {
        length = std::min<int>(static_cast<std::uint8_t>(p[0]), field.width);
        ++p;
    } else if (field.kind == FieldKind::Chars) {
        length = static_cast<qsizetype>(qstrnlen(p, static_cast<std::size_t>(field.width)));
    }
    qsizetype from = 0;
    while (from < length && static_cast<std::uint8_t>(p[from]) <= ' ')
        ++from;
    while (length > from && static_cast<std::uint8_t>(p[length - 1]) <= ' ')
        --length;
    return QByteArrayView(p + from, length - from);
}

} // namespace ruvo
