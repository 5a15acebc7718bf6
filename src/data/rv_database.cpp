#include "rv_database.h"

#include <QFileInfo>

namespace ruvo {

TRVDataBase::TRVDataBase(const QString& path) {
    file_ = QFileInfo::exists(path) ? std::make_unique<TFileIO>(path) : TFileIO::CreateEmpty(path);
    for (const TableDef& t : Tables())
        lists_[static_cast<std::size_t>(t.id)] = CreateList(t.id);
}

TRVDataBase::~TRVDataBase() = default;

TDataList* TRVDataBase::GetBasicInfo() { return List(TableId::JBXX); }

const TableDef* TRVDataBase::TableOf(const TDataList* list) const {
    if (!list)
        return nullptr;
    for (const TableDef& t : Tables())
        if (lists_[static_cast<std::size_t>(t.id)].get() == list)
            return &t;
    return nullptr;
}

void TRVDataBase::LoadAll() {
    if (!file_)
        return;
    std::vector<TTableSlot> slots;
    for (const TableDef& t : Tables())
        slots.push_back({QByteArray(t.code), List(t.id)});
    file_->ReadTables(slots);
}

void TRVDataBase::LoadList(TDataList* list) {
    if (const TableDef* t = TableOf(list); t && file_)
        file_->ReadTable(t->Code(), *list);
}

void TRVDataBase::SaveAll(const ProgressCallback& progress) {
    if (!file_)
        return;
    std::vector<TTableSlot> slots;
    for (const TableDef& t : Tables())
        slots.push_back({QByteArray(t.code), List(t.id)});
    // Reported as each table's block is written, in the order the tables are saved.
    int done = 0;
    file_->WriteTables(slots, [&](std::size_t slot) {
        if (progress)
            progress(++done, TableCount, QString::fromUtf8(Tables()[slot].saveMessage));
    });
}

void TRVDataBase::SaveList(TDataList* list) {
    if (const TableDef* t = TableOf(list); t && file_)
        file_->WriteTable(t->Code(), *list);
}

} // namespace ruvo
