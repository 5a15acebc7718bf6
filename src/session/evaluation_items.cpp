/*
 * Copies the markable rows of five tables in every single project into editable lines and later
 * puts changed marks back into those rows. The constructor fills one copy per single project;
 * callers edit the copies, and WriteBack finds each line's row again by its GUID text. Copies and
 * single projects are paired by position, as are a copy's line lists and Tables(), so neither
 * order may change between the two steps.
 */
#include "evaluation_items.h"

#include "guid.h"
#include "null_number.h"
#include "tables.h"

#include <unordered_map>

namespace ruvo {
namespace {

const char* const kBoqMark = "主要清单";
const char* const kMaterialMark = "参与评审的材料或设备";

// Position 4 is ZYCL in Tables(). Reordering that array without changing this test would read the
// wrong captions and the wrong flag.
bool IsMaterials(std::size_t table) {
    return table == 4;
}

// A null number becomes 0, so the lines never carry the null value.
double Shown(double v) {
    return IsNull(v) ? 0 : v;
}

} // namespace

const std::array<TableId, 5>& TEvaluationItems::Tables() {
    static const std::array<TableId, 5> tables{TableId::JZGC, TableId::JDGC, TableId::JSGC, TableId::CSXM,
                                               TableId::ZYCL};
    return tables;
}

bool TEvaluationItems::IsBillItem(const TDataItem& row) {
    const QString kind = row.Text("类别").trimmed();
    return kind == QStringLiteral("8") || kind == QStringLiteral("9") || kind == QStringLiteral("清") ||
           kind == QStringLiteral("费") || kind == QStringLiteral("清费");
}

TEvaluationItems::TEvaluationItems(const TSPrjList& singleProjects) {
    copies_.reserve(singleProjects.size());
    for (const auto& sprj : singleProjects) {
        TEvaluationCopy copy;
        copy.name = sprj->Name();
        TRVDataBase& db = sprj->DataBase();
        for (std::size_t t = 0; t < Tables().size(); ++t) {
            const TDataList* list = db.List(Tables()[t]);
            // Without this table the line list stays empty, and the other tables keep their
            // positions.
            if (!list)
                continue;
            std::vector<TEvaluationLine>& lines = copy.tables[t];
            for (int i = 0; i < list->Count(); ++i) {
                const TDataItem& row = *list->Items(i);
                TEvaluationLine line;
                line.uid = GuidToString(row.Guid());
                if (IsMaterials(t)) {
                    line.code = row.Text("编码");
                    line.name = row.Text("材料名称");
                    line.detail = row.Text("型号规格");
                    line.quantity = Shown(row.Number("数量"));
                    line.price = Shown(row.Number("单价"));
                    line.limit = Shown(row.Number("限价"));
                    line.marked = row.Flag(kMaterialMark);
                } else {
                    // Skipped rows never reach the push_back below, so a line's index is not a row
                    // index; the GUID is the link back.
                    if (!IsBillItem(row))
                        continue;
                    line.code = row.Text("项目编码");
                    line.name = row.Text("项目名称");
                    line.detail = row.Text("项目特征");
                    line.quantity = Shown(row.Number("数量"));
                    line.marked = row.Flag(kBoqMark);
                }
                lines.push_back(std::move(line));
            }
        }
        copies_.push_back(std::move(copy));
    }
}

int TEvaluationItems::WriteBack(TSPrjList& singleProjects) const {
    int changed = 0;
    // Stops at the shorter list; surplus copies or single projects are left alone.
    for (std::size_t s = 0; s < copies_.size() && s < singleProjects.size(); ++s) {
        TRVDataBase& db = singleProjects[s]->DataBase();
        for (std::size_t t = 0; t < Tables().size(); ++t) {
            TDataList* list = db.List(Tables()[t]);
            if (!list)
                continue;
            // The first row of each GUID that can carry the mark.
            std::unordered_map<QString, TDataItem*> rows;
            for (int i = 0; i < list->Count(); ++i) {
                TDataItem* row = list->Items(i);
                // The same filter as in the constructor, so a row that got no line cannot take a
                // mark through a shared GUID.
                if (IsMaterials(t) || IsBillItem(*row))
                    rows.try_emplace(GuidToString(row->Guid()), row);
            }
            const char* mark = IsMaterials(t) ? kMaterialMark : kBoqMark;
            for (const TEvaluationLine& line : copies_[s].tables[t]) {
                const auto it = rows.find(line.uid);
                if (it == rows.end() || it->second->Flag(mark) == line.marked)
                    continue;
                it->second->SetFlag(mark, line.marked);
                ++changed;
            }
        }
    }
    return changed;
}

} // namespace ruvo
