// diff: what changed between two projects (and whether a bid departs from its tender);
// carry-over: a priced bid taken over to a supplement of its tender.

#include "cli.h"
#include "cli_session.h"
#include "error.h"
#include "json_dump.h"
#include "project_carry_over.h"
#include "project_compare.h"
#include "project_compare_report.h"
#include "settings.h"

#include <QFileInfo>

namespace ruvo::cli {
namespace {

// Exit code of diff when --conformity finds a departure, kept apart from Ok so that a script can
// branch on it.
constexpr int Departs = 3;

// Writes one table as an object with its rows and their fields. Choosing the tables is left to the
// caller, so under onlyConformity a table without such rows comes out with an empty rows array.
void WriteRows(JsonWriter& w, const TTableDiff& t, bool onlyConformity) {
    w.BeginObject();
    w.Key(QStringLiteral("table"));
    w.Value(Table(t.table).Code());
    w.Key(QStringLiteral("name"));
    w.Value(Table(t.table).Name());
    w.Key(QStringLiteral("rows"));
    w.BeginArray();
    for (const TRowDiff& r : t.rows) {
        if (onlyConformity && !r.conformity)
            continue;
        w.BeginObject();
        const std::pair<const char*, QString> texts[] = {
            {"change", RowChangeText(r.change)}, {"guid", r.guid}, {"number", r.number}, {"code", r.code},
            {"kind", r.kind}, {"name", r.name}, {"matchedBy", r.matchedBy}};
        for (const auto& [key, value] : texts) {
            w.Key(QString::fromLatin1(key));
            w.Value(value);
        }
        w.Key(QStringLiteral("moved"));
        w.Value(r.moved);
        w.Key(QStringLiteral("conformity"));
        w.Value(r.conformity);
        w.Key(QStringLiteral("oldIndex"));
        // Indices are written from zero as stored, while the text form adds 1: index 4 here is row
        // 5 there.
        w.Value(qint64(r.oldIndex));
        w.Key(QStringLiteral("newIndex"));
        w.Value(qint64(r.newIndex));
        w.Key(QStringLiteral("fields"));
        w.BeginArray();
        // All fields of a kept row are written, also under onlyConformity; the flag on each field
        // tells which of them count.
        for (const TFieldDiff& f : r.fields) {
            w.BeginObject();
            w.Key(QStringLiteral("field"));
            w.Value(f.field);
            w.Key(QStringLiteral("old"));
            w.Value(f.oldValue);
            w.Key(QStringLiteral("new"));
            w.Value(f.newValue);
            w.Key(QStringLiteral("conformity"));
            w.Value(f.conformity);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

QString RowText(const TRowDiff& r) {
    // The two texts fill %1 and %2 in one call and the number then takes %3; an index of 0 reads
    // as row 1.
    QString head = QStringLiteral("    %1%2 第%3行").arg(r.conformity ? QStringLiteral("[符合性] ") : QString(),
                                                      RowChangeText(r.change))
                       .arg(r.Index() + 1);
    if (r.moved && r.change == TRowChange::Changed)
        head += QStringLiteral("（并移动）");
    // Blank parts are skipped so that the heading has no runs of spaces: number 1, an empty code
    // and kind, and name Wall add just 1 Wall.
    for (const QString& part : {r.number, r.code, r.kind, r.name})
        if (!part.trimmed().isEmpty())
            head += QLatin1Char(' ') + part.trimmed();
    head += QLatin1Char('\n');
    // The four texts go in with one call, so an old value that holds %4 is printed literally
    // instead of being replaced by the new one. The star marks a field that counts for conformity.
    for (const TFieldDiff& f : r.fields)
        head += QStringLiteral("        %1%2：%3 → %4\n")
                    .arg(f.conformity ? QStringLiteral("* ") : QString(), f.field, f.oldValue, f.newValue);
    return head;
}

void PrintTables(QString& out, const std::vector<TTableDiff>& tables, bool onlyConformity) {
    for (const TTableDiff& t : tables) {
        // Skipped before the heading is written, so no table name stands without rows under it.
        if (onlyConformity && t.Conformity() == 0)
            continue;
        out += QStringLiteral("  %1 %2\n").arg(Table(t.table).Name(), Table(t.table).Code());
        for (const TRowDiff& r : t.rows)
            if (!onlyConformity || r.conformity)
                out += RowText(r);
    }
}

// Reads both projects as snapshots, compares them and prints text or JSON. The order of the
// arguments matters: the first is the old project and the second the new one, and swapping them
// turns additions into removals.
int Diff(const QStringList& argv) {
    const Args a = ParseArgs(argv, {QStringLiteral("sprj"), QStringLiteral("password"), QStringLiteral("pdf")},
                             {QStringLiteral("json"), QStringLiteral("conformity")});
    if (a.positional.size() != 2)
        throw UsageError{QStringLiteral("需要两个工程文件：原工程和新工程")};
    CliInteraction ui;
    ui.password = PasswordOption(a);
    const QString archive = LoadSwitches().ArchivePassword;
    const auto oldProject = TProjectSnapshot::Read(a.positional[0], archive, &ui);
    const auto newProject = TProjectSnapshot::Read(a.positional[1], archive, &ui);
    TCompareOptions options;
    if (a.options.contains(QStringLiteral("sprj"))) {
        options.sprj = a.IntOption(QStringLiteral("sprj"), -1);
        // The range is taken from the old project: if that has 3 single projects, 0 to 2 are
        // accepted whatever the new one holds. A value of -1 is refused by the same test.
        const int count = static_cast<int>(oldProject->SingleProjects().size());
        if (options.sprj < 0 || options.sprj >= count)
            throw Error(QStringLiteral("工程“%1”中没有第 %2 个单项工程（共 %3 个）")
                            .arg(a.positional[0], a.Option(QStringLiteral("sprj")))
                            .arg(count));
    }
    // The comparison gets pointers into both snapshots, so they have to be alive during the call;
    // the report below reads the new one again.
    const TProjectDiff diff = CompareProjects({&oldProject->Project(), &oldProject->SingleProjects()},
                                              {&newProject->Project(), &newProject->SingleProjects()}, options);
    const bool only = a.Flag(QStringLiteral("conformity"));
    // The report comes in addition to the text or JSON, not in its place. An empty --pdf counts as
    // absent.
    if (const QString pdf = a.Option(QStringLiteral("pdf")); !pdf.isEmpty())
        WriteCompareReport(diff, QFileInfo(a.positional[0]).fileName(), QFileInfo(a.positional[1]).fileName(),
                           &newProject->Project(), QFileInfo(pdf).absoluteFilePath(), only);
    if (a.Flag(QStringLiteral("json"))) {
        QByteArray bytes;
        JsonWriter w(bytes);
        w.BeginObject();
        w.Key(QStringLiteral("old"));
        w.Value(QFileInfo(a.positional[0]).absoluteFilePath());
        w.Key(QStringLiteral("new"));
        w.Value(QFileInfo(a.positional[1]).absoluteFilePath());
        w.Key(QStringLiteral("findings"));
        // These two totals do not depend on --conformity, so they can exceed the number of rows
        // listed under it.
        w.Value(qint64(diff.Findings()));
        w.Key(QStringLiteral("conformity"));
        w.Value(qint64(diff.Conformity()));
        w.Key(QStringLiteral("project"));
        w.BeginArray();
        for (const TTableDiff& t : diff.project)
            WriteRows(w, t, only);
        w.EndArray();
        w.Key(QStringLiteral("singleProjects"));
        w.BeginArray();
        // Every entry of the comparison is listed, also one without tables; a negative oldIndex or
        // newIndex marks a single project absent from that side.
        for (const TSPrjDiff& s : diff.sprjs) {
            w.BeginObject();
            w.Key(QStringLiteral("name"));
            w.Value(s.name);
            w.Key(QStringLiteral("guid"));
            w.Value(s.guid);
            w.Key(QStringLiteral("oldIndex"));
            w.Value(qint64(s.oldIndex));
            w.Key(QStringLiteral("newIndex"));
            w.Value(qint64(s.newIndex));
            w.Key(QStringLiteral("tables"));
            w.BeginArray();
            // Under --conformity a table without such rows is dropped here instead of being
            // written empty.
            for (const TTableDiff& t : s.tables)
                if (!only || t.Conformity() > 0)
                    WriteRows(w, t, only);
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        bytes += '\n';
        Out(bytes);
    } else {
        QString out;
        if (!diff.project.empty()) {
            out += QStringLiteral("工程信息\n");
            PrintTables(out, diff.project, only);
        }
        for (const TSPrjDiff& s : diff.sprjs) {
            // A single project absent from one side gets one line, labelled as a conformity matter
            // and printed with or without --conformity. These index tests come before the one on
            // tables, which would silently pass over an entry that has none.
            if (s.newIndex < 0)
                out += QStringLiteral("单项工程“%1”：[符合性] 在新工程中不存在\n").arg(s.name);
            else if (s.oldIndex < 0)
                out += QStringLiteral("单项工程“%1”：[符合性] 新工程新增\n").arg(s.name);
            else if (!s.tables.empty() && (!only || s.Conformity() > 0)) {
                out += QStringLiteral("单项工程“%1”\n").arg(s.name);
                PrintTables(out, s.tables, only);
            }
        }
        // Printed even when nothing differs, so the text form is never empty.
        out += QStringLiteral("共 %1 处差异，其中 %2 处为投标不得变更的内容\n").arg(diff.Findings()).arg(diff.Conformity());
        Out(out);
    }
    // Departures change the exit code only when --conformity was asked for; a plain diff with 2 of
    // them still ends with Ok.
    return only && diff.Conformity() > 0 ? Departs : int(Ok);
}

// Serves both the rows to price and the rows removed. The index is written from zero, while
// CarryText prints it plus 1, and the fields are plain strings without old and new values.
void WriteCarryRows(JsonWriter& w, const std::vector<TCarryRow>& rows) {
    w.BeginArray();
    for (const TCarryRow& r : rows) {
        w.BeginObject();
        const std::pair<const char*, QString> texts[] = {{"singleProject", r.sprj}, {"table", Table(r.table).Code()},
                                                         {"reason", r.reason},     {"number", r.number},
                                                         {"code", r.code},         {"kind", r.kind},
                                                         {"name", r.name}};
        for (const auto& [key, value] : texts) {
            w.Key(QString::fromLatin1(key));
            w.Value(value);
        }
        w.Key(QStringLiteral("index"));
        w.Value(qint64(r.index));
        w.Key(QStringLiteral("fields"));
        w.BeginArray();
        for (const QString& f : r.fields)
            w.Value(f);
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
}

QString CarryText(const TCarryRow& r) {
    QString s = QStringLiteral("  %1 %2 %3 第%4行").arg(r.reason, r.sprj, Table(r.table).Name()).arg(r.index + 1);
    for (const QString& part : {r.number, r.code, r.kind, r.name})
        if (!part.trimmed().isEmpty())
            s += QLatin1Char(' ') + part.trimmed();
    // A row without fields gets no brackets; two fields a and b come out as （a、b）.
    if (!r.fields.isEmpty())
        s += QStringLiteral("（%1）").arg(r.fields.join(QStringLiteral("、")));
    return s + QLatin1Char('\n');
}

// Builds a new bid from the supplement, fills it from the old bid and saves it under -o. It
// returns Refused without a report when the supplement is not taken or the save fails.
int CarryOverCommand(const QStringList& argv) {
    Args a = ParseArgs(argv, {QStringLiteral("supplement"), QStringLiteral("o"), QStringLiteral("password"),
                              QStringLiteral("role")},
                       {QStringLiteral("json")});
    if (a.positional.size() != 1)
        throw UsageError{QStringLiteral("需要一个原投标工程文件")};
    const QString supplement = a.Option(QStringLiteral("supplement"));
    const QString out = a.Option(QStringLiteral("o"));
    if (supplement.isEmpty())
        throw UsageError{QStringLiteral("需要 --supplement 补充文件")};
    if (out.isEmpty())
        throw UsageError{QStringLiteral("需要 -o 输出文件")};
    if (a.Option(QStringLiteral("role"), QStringLiteral("bid")) != u"bid")
        throw UsageError{QStringLiteral("结转报价只用于投标工程（--role bid）")};
    // MakeSession asks TenderRole, which without this entry would take the role from the program
    // folder's settings; a folder set up for tenders would then give the session the wrong role.
    a.options[QStringLiteral("role")] = QStringLiteral("bid");
    if (!QFileInfo::exists(supplement))
        throw Error(QStringLiteral("文件“%1”不存在").arg(supplement));
    CliInteraction ui;
    ui.answer = TButton::No;
    ui.password = PasswordOption(a);
    // The old bid first: a file that cannot be read leaves the working folder as it is.
    const auto oldBid = TProjectSnapshot::Read(a.positional.front(), LoadSwitches().ArchivePassword, &ui);
    const auto owned = MakeSession(a, ui);
    TProjectSession& session = *owned;
    // Progress lines go to stderr, which keeps them out of the JSON or text on stdout.
    if (!session.NewBidProject(supplement, [](const QString& line) { Err(line); }))
        return Refused;
    // Has to run between NewBidProject and SaveAs: it needs the new project open, and the saved
    // file would otherwise lack what is carried over.
    const TCarryOverResult r = CarryOver(session, *oldBid);
    const bool saved = session.SaveAs(QFileInfo(out).absoluteFilePath());
    // Closed whether or not the save worked; the outcome is kept in saved, and the report below
    // reads r and not the session.
    session.Close(false);
    if (!saved)
        return Refused;
    if (a.Flag(QStringLiteral("json"))) {
        QByteArray bytes;
        JsonWriter w(bytes);
        w.BeginObject();
        w.Key(QStringLiteral("file"));
        w.Value(QFileInfo(out).absoluteFilePath());
        w.Key(QStringLiteral("carriedRows"));
        w.Value(qint64(r.carriedRows));
        w.Key(QStringLiteral("carriedLines"));
        w.Value(qint64(r.carriedLines));
        w.Key(QStringLiteral("basicInfo"));
        w.Value(qint64(r.basicInfo));
        w.Key(QStringLiteral("toPrice"));
        WriteCarryRows(w, r.toPrice);
        w.Key(QStringLiteral("removed"));
        WriteCarryRows(w, r.removed);
        for (const auto& [key, names] : {std::pair{"addedSingleProjects", r.addedSprjs},
                                         std::pair{"removedSingleProjects", r.removedSprjs}}) {
            w.Key(QString::fromLatin1(key));
            w.BeginArray();
            for (const QString& n : names)
                w.Value(n);
            w.EndArray();
        }
        // The totals appear in the JSON alone; the text form does not print them.
        w.Key(QStringLiteral("totals"));
        w.BeginArray();
        for (const TCarryTotal& t : r.totals) {
            w.BeginObject();
            w.Key(QStringLiteral("singleProject"));
            w.Value(t.sprj);
            w.Key(QStringLiteral("name"));
            w.Value(t.name);
            w.Key(QStringLiteral("value"));
            w.Value(t.value);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        bytes += '\n';
        Out(bytes);
        return Ok;
    }
    QString text = QStringLiteral("已结转：%1 行沿用原报价，%2 行定额及费用行，%3 项投标人基本信息\n")
                       .arg(r.carriedRows)
                       .arg(r.carriedLines)
                       .arg(r.basicInfo);
    // This heading and the next are printed with their counts even when 0 rows follow; the lines
    // on single projects appear just when there are some.
    text += QStringLiteral("需重新报价 %1 行：\n").arg(r.toPrice.size());
    for (const TCarryRow& row : r.toPrice)
        text += CarryText(row);
    text += QStringLiteral("补充文件删除 %1 行：\n").arg(r.removed.size());
    for (const TCarryRow& row : r.removed)
        text += CarryText(row);
    for (const QString& n : r.removedSprjs)
        text += QStringLiteral("  补充文件删除单项工程“%1”\n").arg(n);
    for (const QString& n : r.addedSprjs)
        text += QStringLiteral("  补充文件新增单项工程“%1”，需全部报价\n").arg(n);
    // The path comes last, so a script can take the saved file from the final line.
    text += QStringLiteral("%1\n").arg(QFileInfo(out).absoluteFilePath());
    Out(text);
    return Ok;
}

} // namespace

// The synopsis of diff states exit code 3 in words, so a change to Departs has to be made there
// too.
void AddRevisionCommands(QList<Command>& commands) {
    commands.push_back({"diff", "diff 原工程 新工程 [--sprj N] [--json] [--conformity] [--pdf 报告.pdf] [--password 密码]"
                                "（--conformity：投标变更了招标不许变更的内容时退出码为 3）",
                        Diff});
    commands.push_back({"carry-over",
                        "carry-over 原投标工程.RD --supplement 补充文件 -o 新工程.RD [--password 密码] [--json]", CarryOverCommand});
}

} // namespace ruvo::cli
