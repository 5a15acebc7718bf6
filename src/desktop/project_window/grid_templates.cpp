/*
 * Stores a grid's rows as a JSON array with one object per row, and fills a grid from such an
 * array. Export and Import handle the dialogs and messages, and leave the file work to SaveRows
 * and LoadRows. Both directions take member names from KeyOf and pair ValueOf with SetFrom, so a
 * change to one side needs the matching change on the other. Loading builds the complete set of
 * rows first and only then hands it to ReplaceGridRows, so a rejected file leaves the grid as it
 * was.
 */
#include "grid_templates.h"

#include "data_control.h"
#include "data_list.h"
#include "null_number.h"
#include "shell_dialogs.h"
#include "user_interaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSaveFile>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ruvo {
namespace {

// A template is a handful of rows; anything far larger is not one.
constexpr qint64 kMaxTemplateBytes = 64 * 1024 * 1024;

// These names are the file format: after a caption changes, members written under the old one are
// no longer found and those fields keep their defaults.
QString KeyOf(const FieldDef& f) {
    if (f.kind == FieldKind::Guid)
        return QStringLiteral("UID");
    return f.Caption();
}

QJsonValue ValueOf(const TDataItem& row, const FieldDef& f) {
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Chars: return row.Text(f);
    case FieldKind::Number: {
        const double v = row.Number(f);
        // JSON has no NaN or infinity, so these are written as null like an unset number. SetFrom
        // turns null back into the null number, whereas an absent member leaves the default.
        return IsNull(v) || !std::isfinite(v) ? QJsonValue() : QJsonValue(v);
    }
    case FieldKind::Integer: {
        const std::int32_t v = row.Integer(f);
        return IsNull(v) ? QJsonValue() : QJsonValue(static_cast<qint64>(v));
    }
    case FieldKind::Flag: return row.Flag(f);
    case FieldKind::Guid: return GuidToString(row.Guid());
    }
    return {};
}

// Accepts numbers and numeric text: " 12.5 " gives 12.5, while "abc" and "inf" give nothing.
std::optional<double> NumberIn(const QJsonValue& v) {
    if (v.isDouble())
        return v.toDouble();
    if (v.isString()) {
        bool ok = false;
        const double d = v.toString().trimmed().toDouble(&ok);
        if (ok && std::isfinite(d))
            return d;
    }
    return std::nullopt;
}

// One field from its JSON value; a value of the wrong kind leaves the field's default.
void SetFrom(TDataItem& row, const FieldDef& f, const QJsonValue& v) {
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Chars:
        if (v.isString())
            row.SetText(f, v.toString());
        else if (v.isDouble())
            row.SetText(f, QString::number(v.toDouble()));
        break;
    case FieldKind::Number:
        if (v.isNull())
            row.SetNumber(f, NullNumberF);
        else if (const auto d = NumberIn(v))
            row.SetNumber(f, *d);
        break;
    case FieldKind::Integer:
        if (v.isNull()) {
            row.SetInteger(f, NullNumber);
        } else if (const auto d = NumberIn(v)) {
            // The range is checked on the double, before narrowing: 2.6 is stored as 3, but
            // 3000000000 does not fit in 32 bits and leaves the default.
            if (*d >= std::numeric_limits<std::int32_t>::min() && *d <= std::numeric_limits<std::int32_t>::max())
                row.SetInteger(f, static_cast<std::int32_t>(std::llround(*d)));
        }
        break;
    case FieldKind::Flag:
        if (v.isBool())
            row.SetFlag(f, v.toBool());
        else if (const auto d = NumberIn(v))
            row.SetFlag(f, *d != 0);
        break;
    case FieldKind::Guid:
        if (const auto g = GuidFromString(v.toString()))
            row.SetGuid(*g);
        break;
    }
}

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
    QJsonArray rows;
    const RecordType& type = grid.Type();
    for (int i = 0; i < grid.rowCount(); ++i) {
        const TDataItem* rec = grid.Record(i);
        if (!rec)
            continue;
        QJsonObject o;
        for (const FieldDef& f : type.fields)
            o.insert(KeyOf(f), ValueOf(*rec, f));
        rows.append(o);
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, which also
    // reports earlier write errors; on failure an existing template survives.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(rows).toJson(QJsonDocument::Indented));
    return file.commit();
}

bool TGridTemplates::LoadRows(TDataControl& grid, const QString& path) {
    QFile file(path);
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTemplateBytes)
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return false;
    const RecordType& type = grid.Type();
    std::vector<std::unique_ptr<TDataItem>> rows;
    for (const QJsonValue& v : doc.array()) {
        // One element that is not an object rejects the whole file, rather than importing part of
        // it.
        if (!v.isObject())
            return false;
        const QJsonObject o = v.toObject();
        auto row = std::make_unique<TDataItem>(nullptr, type);
        row->ApplyDefaults(); // a row without "UID" gets a new identity
        for (const FieldDef& f : type.fields) {
            const auto it = o.constFind(KeyOf(f));
            if (it != o.constEnd())
                SetFrom(*row, f, *it);
        }
        rows.push_back(std::move(row));
    }
    ReplaceGridRows(grid, std::move(rows));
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
