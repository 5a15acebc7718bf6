/*
 * Ties one table file to one list object per catalogue entry and moves rows between the two. The
 * constructor opens or creates the file and builds the lists; rows are read when LoadAll or
 * LoadList is called. A list passed in is recognised by its address through TableOf, so a list
 * this object does not own is ignored. Without a file, as after the default constructor, loads and
 * saves do nothing.
 */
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
    // Reported in catalogue order as the blocks are written; a file whose directory has another
    // order hears of a table no later than its block is written.
    std::size_t told = 0;
    // If slot 2 is written first, tables 1, 2 and 3 are reported at once, and the later calls for
    // slots 0 and 1 report nothing.
    file_->WriteTables(slots, [&](std::size_t slot) {
        for (; progress && told <= slot; ++told)
            progress(static_cast<int>(told) + 1, TableCount, QString::fromUtf8(Tables()[told].saveMessage));
    });
}

void TRVDataBase::SaveList(TDataList* list) {
    if (const TableDef* t = TableOf(list); t && file_)
        file_->WriteTable(t->Code(), *list);
}

} // namespace ruvo
