// excel-export and excel-import: a bill of quantities to and from an Excel workbook.

#include "boq_excel.h"
#include "cli.h"
#include "cli_session.h"
#include "error.h"
#include "ini_file.h"
#include "tables.h"
#include "workbook.h"

#include <QFileInfo>
#include <algorithm>

namespace ruvo::cli {
namespace {

// The four BOQ modules by their short names.
TableId ModuleTable(const QString& module) {
    if (module == QStringLiteral("JZ"))
        return TableId::JZGC;
    if (module == QStringLiteral("JD"))
        return TableId::JDGC;
    if (module == QStringLiteral("JS"))
        return TableId::JSGC;
    if (module == QStringLiteral("CS"))
        return TableId::CSXM;
    throw UsageError{QStringLiteral("--module 只能是 JZ、JD、JS 或 CS")};
}

QString ExistingFile(const QString& path) {
    const QString full = QFileInfo(path).absoluteFilePath();
    if (!QFileInfo(full).isFile())
        throw Error(QStringLiteral("文件“%1”不存在").arg(path));
    return full;
}

int ExcelExport(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("o"), QStringLiteral("module"), QStringLiteral("sprj"), QStringLiteral("role"),
                              QStringLiteral("password")},
                             {});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个工程文件")};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    const TableId table = ModuleTable(a.Option(QStringLiteral("module")));
    const QString project = ExistingFile(a.positional[0]);
    const QString target = ExcelExportTarget(QFileInfo(out).absoluteFilePath());

    CliInteraction ui;
    const auto session = OpenSingleProject(a, ui, project);
    const TSessionContext& ctx = session->Context();
    const TIniFile gridColumns(ctx.programFolder + QStringLiteral("GridColumns.ini"));
    const TDataList& list = *session->Current().DataBase().List(table);
    const QString grid = QStringLiteral("DataView") + Table(table).Code();
    const auto columns = GridExportColumns(gridColumns, grid, list.Type(), ctx.isTender, ctx.customisation);
    const int rows = list.Count();
    if (std::none_of(columns.begin(), columns.end(), [](const TExcelExportColumn& c) { return c.visible; })) {
        session->Close(false);
        throw Error(QStringLiteral("“%1”中没有网格 %2 的可见列，无法导出").arg(gridColumns.FileName(), grid));
    }
    try {
        ExportRowsToExcel(target, Table(table).Name(), columns, list.Count(), [&](int i) { return list[i]; });
    } catch (...) {
        session->Close(false);
        throw;
    }
    session->Close(false);
    ui.ShowInfo(QStringLiteral("数据导出成功！"), QStringLiteral("Excel导出"));
    Out(QStringLiteral("已导出 %1 行：%2\n").arg(rows).arg(target));
    return Ok;
}

// "项目编码=A,类别=B,…" into the seven 对应列 of the request.
void ParseMap(const QString& text, TBoqExcelRequest& r) {
    for (const QString& pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString field = pair.left(eq).trimmed();
        const QString column = eq < 0 ? QString() : pair.mid(eq + 1).trimmed().toUpper();
        int index = -1;
        for (int i = 0; i < kBoqExcelFieldCount; ++i)
            if (field == QString::fromUtf8(BoqExcelFields()[static_cast<std::size_t>(i)]))
                index = i;
        if (index < 0 || column.isEmpty())
            throw UsageError{QStringLiteral("--map 中的“%1”不是 字段=列 的形式，或字段不是清单的导入字段").arg(pair)};
        r.columns[static_cast<std::size_t>(index)] = column;
    }
}

int ExcelImport(const QStringList& argv) {
    const Args a = ParseArgs(argv,
                             {QStringLiteral("o"), QStringLiteral("module"), QStringLiteral("sheet"),
                              QStringLiteral("start"), QStringLiteral("end"), QStringLiteral("map"),
                              QStringLiteral("sprj"), QStringLiteral("role"), QStringLiteral("password")},
                             {QStringLiteral("division"), QStringLiteral("items")});
    if (a.positional.size() != 2)
        throw UsageError{QStringLiteral("需要工程文件和工作簿")};
    const QString out = a.Option(QStringLiteral("o"));
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    const TableId table = ModuleTable(a.Option(QStringLiteral("module")));
    const QString project = ExistingFile(a.positional[0]);
    const QString book = ExistingFile(a.positional[1]);

    TBoqExcelRequest r;
    r.startRow = a.Option(QStringLiteral("start"), QStringLiteral("2"));
    r.endRow = a.Option(QStringLiteral("end"), QStringLiteral("0"));
    r.division = a.Flag(QStringLiteral("division"));
    r.items = a.Flag(QStringLiteral("items"));
    ParseMap(a.Option(QStringLiteral("map")), r);

    // The workbook is read before the project is touched.
    TWorkbook wb = ReadWorkbook(book, 0);
    const QString sheet = a.Option(QStringLiteral("sheet"), wb.sheetNames.value(0));
    const qsizetype index = wb.sheetNames.indexOf(sheet);
    if (index < 0)
        throw Error(QStringLiteral("工作簿“%1”中没有工作表“%2”").arg(QFileInfo(book).fileName(), sheet));
    if (index != 0)
        wb = ReadWorkbook(book, static_cast<int>(index));
    r.sheetName = sheet;

    CliInteraction ui;
    const auto session = OpenSingleProject(a, ui, project);
    r.isTender = session->Context().isTender;
    const QString refusal = BoqExcelRefusal(r);
    if (!refusal.isEmpty()) {
        session->Close(false);
        throw Error(refusal);
    }
    const int rows = ImportBoqExcel(wb.grid, r, *session->Current().DataBase().List(table));
    const bool saved = session->SaveAs(QFileInfo(out).absoluteFilePath());
    session->Close(false);
    if (!saved) {
        Err(QStringLiteral("导入的结果未能保存，“%1”没有写出").arg(QFileInfo(out).absoluteFilePath()));
        return Refused;
    }
    Out(QStringLiteral("已从“%1”导入 %2 行：%3\n").arg(QFileInfo(book).fileName()).arg(rows).arg(QFileInfo(out).absoluteFilePath()));
    return Ok;
}

} // namespace

void AddExcelCommands(QList<Command>& commands) {
    commands.append({"excel-export",
                     "excel-export P.RD --module JZ|JD|JS|CS [--sprj N] -o FILE.xlsx",
                     ExcelExport});
    commands.append({"excel-import",
                     "excel-import P.RD FILE --module JZ|JD|JS|CS [--sheet NAME] [--start 2] [--end 0] "
                     "--map 项目编码=A,类别=B,项目名称=C,项目特征=D,单位=E,数量=F,备注=G [--division] [--items] "
                     "[--sprj N] -o OUT.RD",
                     ExcelImport});
}

} // namespace ruvo::cli
