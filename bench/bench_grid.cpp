// A BOQ grid over 20,000 rows, offscreen: how long the window takes to show the table, to scroll
// through it page by page, to move the focus (which shows the row's sub-tables) and to write the grid
// back into the table. Prints one JSON object; figures in milliseconds, medians of the repetitions.
//
// Exit status is non-zero only when the benchmark could not run.

#include "program_help.h"
#include "bench_support.h"
#include "data_control.h"
#include "fbfx_data_control.h"
#include "gbk_codec.h"
#include "ini_file.h"
#include "tables.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <exception>

using namespace ruvo;
using namespace ruvo::bench;

namespace {

// Fills one bill with sub-rows, then four times builds a main grid with two sub-grids over it and
// times four steps: opening, scrolling, moving the focus and writing back. The steps run in that
// order on the same controls, since each needs the grid that opening filled. The bill outlives the
// repetitions, so each write-back goes into the table the next repetition opens. Checks between
// the steps stop figures from being reported for a grid that shows or keeps too few rows.
constexpr int kRows = 20000;

void FillBoq(TFBFXDataList& list) {
    for (int i = 0; i < kRows; ++i) {
        // The cast is unchecked and relies on this list creating TFBFXDataItem rows, which is
        // where the sub-lists used below come from.
        auto* row = static_cast<TFBFXDataItem*>(list.Items(list.Add()));
        row->SetText(row->FieldNamed("项目编码"), QStringLiteral("5001010%1").arg(i, 5, 10, QLatin1Char('0')));
        row->SetText(row->FieldNamed("项目名称"), QStringLiteral("土方开挖第%1段").arg(i));
        row->SetText(row->FieldNamed("项目特征"), QStringLiteral("1.土类级别：Ⅲ类土\n2.运距：1km"));
        row->SetText(row->FieldNamed("单位"), QStringLiteral("m³"));
        row->SetNumber(row->FieldNamed("数量"), 100 + i);
        row->SetNumber(row->FieldNamed("建安单价"), 18.36);
        row->SetFlagLock(15);
        // Three DEHL rows under each bill row; main tests for exactly this number after the focus
        // moves and after the write-back, so change them together.
        for (int k = 0; k < 3; ++k) {
            TDataItem& c = *row->DEHLList().Items(row->DEHLList().Add());
            c.SetText(c.FieldNamed("材料名称"), QStringLiteral("材料%1").arg(k));
        }
        TDataItem& fee = *row->DEQFList().Items(row->DEQFList().Add());
        fee.SetText(fee.FieldNamed("费用名称"), QStringLiteral("管理费"));
    }
}

// Every built-in column shown and bound to its own field.
TIniFile AllColumns(std::initializer_list<TDataControl*> bindings) {
    // Builds the settings as text, one section per grid, so a single file serves all three
    // controls. A column X with caption Y yields "X_FlagSave=Y" and "X_TBVisibled=1". The text is
    // encoded as GBK before it is handed over as bytes.
    QString ini;
    for (TDataControl* b : bindings) {
        ini += QLatin1Char('[') + b->GridName() + QStringLiteral("]\n");
        for (const TGridColumn& c : b->Columns())
            ini += c.name + QStringLiteral("_FlagSave=") + c.builtinCaption + QLatin1Char('\n') + c.name +
                   QStringLiteral("_TBVisibled=1\n");
    }
    return TIniFile::FromBytes(gbk::Encode(ini));
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "bench_grid",
                                  "bench_grid [--repetitions N] [其他选项]\n"
                                  "基准测试：在生成的大工程上计时，结果以 JSON 输出到标准输出"))
        return 0;
    // Must come before the QApplication, which picks its platform plugin on construction; without
    // it the run would need a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    try {
        TFBFXDataList list;
        FillBoq(list);
        TGridEnvironment env{false, nullptr};
        std::vector<double> open, scroll, focus, commit;
        for (int rep = 0; rep < 4; ++rep) {
            // The sub-grids are declared before the main grid, which takes their addresses, and so
            // are destroyed after it.
            TDataControl dehl(TBindingKind::DEHL, QStringLiteral("DataViewJZ_DEHL"), &env);
            TDataControl deqf(TBindingKind::DEQF, QStringLiteral("DataViewJZ_DEQF"), &env);
            TFBFXDataControl boq(QStringLiteral("DataViewJZGC"), &env, &dehl, &deqf);
            QTableView view, dehlView, deqfView;
            view.resize(1400, 700);
            // Opening covers attaching, building and applying the column settings, loading the
            // rows and the first painting.
            const double tOpen = Seconds([&] {
                boq.Attach(&view);
                dehl.Attach(&dehlView);
                deqf.Attach(&deqfView);
                const TIniFile ini = AllColumns({&boq, &dehl, &deqf});
                for (TDataControl* b : {static_cast<TDataControl*>(&boq), &dehl, &deqf})
                    b->ApplyColumns(ini);
                boq.SetList(&list);
                boq.ListToGrid();
                view.show();
                // Handles the events that show() queued; the grab after it forces the view to be
                // drawn, so painting is part of the time.
                app.processEvents();
                (void)view.grab();
            });
            if (boq.rowCount() != kRows)
                Fail("the grid does not show every row");
            const double tScroll = Seconds([&] {
                QScrollBar* bar = view.verticalScrollBar();
                for (int page = 0; page < 40; ++page) {
                    // Multiplying before dividing spreads 40 stops evenly from top to bottom: with
                    // a maximum of 19500, page 1 stands at 500 and page 39 at exactly 19500.
                    bar->setValue(bar->maximum() * page / 39);
                    (void)view.grab();
                }
            });
            const double tFocus = Seconds([&] {
                // The step is 20000 / 200 = 100, so rows 0, 100 and so on up to 19900 get the
                // focus, 200 moves in all.
                for (int r = 0; r < kRows; r += kRows / 200)
                    boq.FocusRow(r);
            });
            // The last focused row has three DEHL rows, so any other count means the sub-grid was
            // not refilled from it.
            if (dehl.rowCount() != 3)
                Fail("the sub-grid does not follow the focus");
            const double tCommit = Seconds([&] { boq.GridToList(); });
            // The row count is tested first, so the last row is looked up only when it exists.
            if (list.Count() != kRows || list.Row(kRows - 1)->DEHLList().Count() != 3)
                Fail("writing the grid back lost rows");
            // Skipped after the checks, so the first round must pass them too; three rounds remain
            // for the medians.
            if (rep == 0)
                continue; // warm-up
            open.push_back(tOpen * 1000);
            scroll.push_back(tScroll * 1000);
            focus.push_back(tFocus * 1000);
            commit.push_back(tCommit * 1000);
        }
        QJsonObject out;
        out.insert(QStringLiteral("benchmark"), QStringLiteral("grid"));
        out.insert(QStringLiteral("rows"), kRows);
        out.insert(QStringLiteral("open_ms"), Median(open));
        out.insert(QStringLiteral("scroll_40_pages_ms"), Median(scroll));
        // The time of all 200 moves together, not of one: 400 here means 2 ms a move. The scroll
        // figure is likewise the sum of its 40 stops.
        out.insert(QStringLiteral("focus_200_rows_ms"), Median(focus));
        out.insert(QStringLiteral("grid_to_list_ms"), Median(commit));
        out.insert(QStringLiteral("open_runs_ms"), ToJson(open));
        std::printf("%s\n", QJsonDocument(out).toJson(QJsonDocument::Indented).constData());
        return 0;
    } catch (const std::exception& e) {
        // Errors go to stderr, which keeps stdout for the JSON.
        std::fprintf(stderr, "bench_grid: %s\n", e.what());
        return 1;
    }
}
