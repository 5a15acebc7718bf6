#include "check_base.h"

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
        code = row.Text(row.FieldNamed(s.code));
        name = s.name ? row.Text(row.FieldNamed(s.name)) : QString();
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

} // namespace ruvo
