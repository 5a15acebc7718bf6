#include "check_base.h"

#include <algorithm>
#include <array>
#include <cstdint>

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
    context_.results->AddNewResult(module, std::move(finding));
}

void TCheckBase::AddResult(const QString& module, const TDataItem* row, const QString& value, const QString& calValue) {
    if (!row)
        return;
    AddResult(module, row->Guid(), row, value, calValue);
}

Error TCheckBase::CheckError(const QString& module) const {
    return Error(QStringLiteral("检查") + rule_.Description + QStringLiteral("[") + module + QStringLiteral("]出错！"));
}

namespace {

// The walk whose fields CheckField notes on this thread, if any.
thread_local TFieldLines* learning = nullptr;

} // namespace

const FieldDef& CheckField(const TDataItem& row, const char* caption) {
    // A direct-mapped cache by record type and caption address: a check asks for the same few fields
    // of every row, and a hash table's lookup cost more than the rest of a simple check.
    struct Slot {
        const RecordType* type = nullptr;
        const char* caption = nullptr;
        const FieldDef* field = nullptr;
    };
    constexpr std::size_t kSlots = 256;
    thread_local std::array<Slot, kSlots> slots;
    const RecordType* type = &row.Type();
    const auto key = reinterpret_cast<std::uintptr_t>(caption) ^ (reinterpret_cast<std::uintptr_t>(type) >> 4);
    Slot& slot = slots[(key ^ (key >> 8)) % kSlots];
    if (slot.type != type || slot.caption != caption)
        slot = {type, caption, &row.FieldNamed(caption)};
    if (learning)
        learning->Note(*type, *slot.field);
    return *slot.field;
}

namespace {

constexpr int kMemoryLine = 64;

} // namespace

void FetchMemory(const void* p) {
    // A hint the optimiser keeps: it drops __builtin_prefetch from these loops.
#if defined(__x86_64__)
    asm volatile("prefetcht0 %0" : : "m"(*static_cast<const char*>(p)));
#else
    __builtin_prefetch(p);
#endif
}

void TFieldLines::Note(const RecordType& type, const FieldDef& field) {
    std::vector<int>* lines = &type == rowType ? &row : &type == &records::DEQF ? &line : nullptr;
    if (!lines)
        return;
    // A text is compared by its length and first bytes: its first line is enough.
    const int last = field.kind == FieldKind::Text || field.kind == FieldKind::Chars ? field.offset
                                                                                     : field.offset + field.Size() - 1;
    for (int at = field.offset / kMemoryLine * kMemoryLine; at <= last; at += kMemoryLine)
        if (std::find(lines->begin(), lines->end(), at) == lines->end())
            lines->push_back(at);
}

TFieldLinesScope::TFieldLinesScope(TFieldLines& lines) : previous_(learning) { learning = &lines; }

void TFieldLinesScope::Stop() {
    if (!stopped_)
        learning = previous_;
    stopped_ = true;
}

TRowPrefetch::TRowPrefetch(const TDataList& list, bool feeLines, const std::vector<char>& wanted,
                           const TFieldLines& lines)
    // The rows of a BOQ list are BOQ rows: it makes them, and every row appended to it comes from it.
    : list_(list), feeLines_(feeLines && dynamic_cast<const TFBFXDataList*>(&list)), wanted_(wanted), lines_(lines) {}

void TRowPrefetch::Ahead(int index) const {
    // Each stage needs what the stage before fetched a few rows earlier.
    constexpr int kStep = 6;
    const int count = list_.Count();
    const auto wanted = [&](int i) { return i < count && wanted_[static_cast<std::size_t>(i)]; };
    if (const int i = index + 4 * kStep; wanted(i)) {
        const auto* row = reinterpret_cast<const char*>(list_[i]);
        FetchMemory(row);
        if (feeLines_)
            FetchMemory(row + kMemoryLine); // the list of fee lines
    }
    if (feeLines_) {
        if (const int i = index + 3 * kStep; wanted(i))
            if (const auto lines = static_cast<const TFBFXDataItem*>(list_[i])->DEQFList().Rows(); !lines.empty())
                FetchMemory(lines.data());
        if (const int i = index + 2 * kStep; wanted(i))
            for (const auto& line : static_cast<const TFBFXDataItem*>(list_[i])->DEQFList().Rows())
                FetchMemory(line.get());
    }
    if (const int i = index + kStep; wanted(i)) {
        const TDataItem* row = list_[i];
        for (int offset : lines_.row)
            FetchMemory(row->Data() + offset);
        if (feeLines_)
            for (const auto& line : static_cast<const TFBFXDataItem*>(row)->DEQFList().Rows())
                for (int offset : lines_.line)
                    FetchMemory(line->Data() + offset);
    }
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
