#pragma once
// The project database of one single project: its table file and the 24 lists.

#include "file_io.h"
#include "tables.h"

#include <array>
#include <functional>
#include <memory>

namespace ruvo {

// Called before each table is saved: index from 1, total, message.
using ProgressCallback = std::function<void(int index, int total, const QString& message)>;

class TRVDataBase {
public:
    // Uses the table file at `path`; a missing file is created empty first.
    explicit TRVDataBase(const QString& path);
    virtual ~TRVDataBase();
    TRVDataBase(const TRVDataBase&) = delete;
    TRVDataBase& operator=(const TRVDataBase&) = delete;

    virtual TDataList* GetBasicInfo();
    virtual void LoadAll();
    virtual void LoadList(TDataList* list);
    virtual void SaveAll(const ProgressCallback& progress = {});
    virtual void SaveList(TDataList* list);

    // The list of a table; null for tables this database does not hold.
    TDataList* List(TableId id) const { return lists_[static_cast<std::size_t>(id)].get(); }
    TFBFXDataList* Boq(TableId id) const { return dynamic_cast<TFBFXDataList*>(List(id)); }
    TFileIO* File() const { return file_.get(); }

protected:
    // For databases that keep their tables elsewhere: no file and no lists.
    TRVDataBase() = default;
    const TableDef* TableOf(const TDataList* list) const;

private:
    std::unique_ptr<TFileIO> file_;
    std::array<std::unique_ptr<TDataList>, TableCount> lists_;
};

} // namespace ruvo
