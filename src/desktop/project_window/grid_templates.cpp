#include "grid_templates.h"

#include "data_control.h"
#include "data_list.h"
#include "shell_dialogs.h"
#include "template_rows.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <vector>

namespace ruvo {
namespace {

// Replaces the grid's rows with `rows`, each kept by the grid as its own edited copy: the grid shows
// them through a scratch list, and rewriting one cell of each row with its own value makes the grid
// copy the row; the grid then goes back to its table, which the rows reach at the next commit.
void ReplaceGridRows(TDataControl& grid, std::vector<std::unique_ptr<TDataItem>> rows) {
    TDataList scratch(grid.Type());
    for (auto& r : rows)
        scratch.Append(std::move(r));
    TDataList* table = grid.List();
    grid.SetList(&scratch);
    grid.ListToGrid();
    // The identity column is preferred; without one in the record type or the grid, the flag lock
    // column serves for the rewrite.
    const int column = grid.Type().HasGuid() && grid.GuidColumn() >= 0 ? grid.GuidColumn() : grid.FlagLockColumn();
    for (int i = 0; i < grid.rowCount(); ++i)
        grid.SetCellValue(i, column, grid.CellText(i, column));
    // The scratch list dies on return, so the grid must be pointed back at its table here. Calling
    // ListToGrid afterwards would refill the grid from the table and lose the new rows.
    grid.SetList(table);
}

} // namespace

bool TGridTemplates::SaveRows(const TDataControl& grid, const QString& path) {
    std::vector<const TDataItem*> rows;
    for (int i = 0; i < grid.rowCount(); ++i)
        rows.push_back(grid.Record(i));
    return WriteTemplateRows(rows, grid.Type(), path);
}

bool TGridTemplates::LoadRows(TDataControl& grid, const QString& path) {
    std::optional<TTemplateRows> rows = ReadTemplateRows(grid.Type(), path);
    if (!rows)
        return false;
    ReplaceGridRows(grid, std::move(*rows));
    return true;
}

bool TGridTemplates::Export(TDataControl& grid, const QString& folder, const QString& ext, IShellDialogs& dialogs,
                            IUserInteraction& ui) {
    if (grid.rowCount() < 1)
        return false;
    QDir().mkpath(folder);
    const QString filter = QStringLiteral("*.") + ext + QStringLiteral("|*.") + ext;
    QString path = dialogs.SaveFile(QString(), folder, filter, QString());
    if (path.isEmpty())
        return false;
    // The extension is added before the existence check, so the overwrite question concerns the
    // name really written. A name such as "a.b" already has a suffix and stays unchanged.
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + ext;
    if (QFileInfo::exists(path) && ui.AskYesNo(QStringLiteral("文件已存在，要覆盖吗？")) != TButton::Yes)
        return false;
    if (!SaveRows(grid, path)) {
        ui.ShowInfo(QStringLiteral("导出模板失败！"));
        return false;
    }
    ui.ShowInfo(QStringLiteral("导出模板成功！"));
    return true;
}

bool TGridTemplates::Import(TDataControl& grid, const QString& folder, const QString& ext, IShellDialogs& dialogs,
                            IUserInteraction& ui) {
    const QString filter = QStringLiteral("*.") + ext + QStringLiteral("|*.") + ext;
    const QString path = dialogs.OpenFile(QStringLiteral("请选择要打开的模板..."), folder, filter);
    // Cancelling returns false without a message; a failed load also returns false, but tells the
    // user.
    if (path.isEmpty())
        return false;
    if (QFileInfo(path).isFile() && LoadRows(grid, path)) {
        ui.ShowInfo(QStringLiteral("模板导入成功"));
        return true;
    }
    ui.ShowInfo(QStringLiteral("模板导入失败"));
    return false;
}

} // namespace ruvo
