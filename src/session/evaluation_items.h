#pragma once
// The marks of the commercial evaluation, per single project: which bill items of the four BOQ tables
// (主要清单) and which main materials (参与评审的材料或设备) take part. The evaluation window edits
// working copies of them; the project changes only when the copies are written back.

#include "sprj_data.h"

#include <QString>
#include <array>
#include <vector>

namespace ruvo {

enum class TableId : int;

// One line of an evaluation grid: a bill item or a main material as the grids show it.
struct TEvaluationLine {
    QString code;   // 项目编码 / 编码
    QString name;   // 项目名称 / 材料名称
    QString detail; // 项目特征 / 型号规格
    double quantity = 0;
    double price = 0; // main materials only
    double limit = 0; // main materials only
    bool marked = false;
    QString uid; // the row's GUID in registry form
};

// The working copy of one single project: the lines of JZGC, JDGC, JSGC, CSXM and ZYCL, in that order.
struct TEvaluationCopy {
    QString name;
    std::array<std::vector<TEvaluationLine>, 5> tables;
};

class TEvaluationItems {
public:
    // The tables in grid order: 建筑工程, 机电设备及安装工程, 金属结构设备及安装工程, 措施项目, 主要材料.
    static const std::array<TableId, 5>& Tables();
    // Whether a BOQ row is a bill item: 类别 8 or 9, or named "清", "费" or "清费".
    static bool IsBillItem(const TDataItem& row);

    // Copies of every single project's marks, in list order.
    explicit TEvaluationItems(const TSPrjList& singleProjects);

    std::vector<TEvaluationCopy>& Copies() { return copies_; }
    const std::vector<TEvaluationCopy>& Copies() const { return copies_; }

    // The copies' marks into the single projects: for every line the first bill item (or main
    // material) with its GUID takes the mark; lines without such a row change nothing, nor does a mark
    // that the row already has, so a project without changes stays the same to the byte. Returns the
    // number of rows changed.
    int WriteBack(TSPrjList& singleProjects) const;

private:
    std::vector<TEvaluationCopy> copies_;
};

} // namespace ruvo
