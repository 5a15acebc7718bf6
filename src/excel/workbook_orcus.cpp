// .xlsx and .ods through liborcus: a small import factory of our own that keeps the cells of one
// worksheet (cached formula results included) and the names of all of them.

#include "error.h"
#include "ooxml_package.h"
#include "workbook_readers.h"

#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/spreadsheet/import_interface.hpp>

#include <QHash>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace ruvo::workbook_detail {
namespace {

namespace ss = orcus::spreadsheet;
namespace iface = orcus::spreadsheet::iface;

QString FromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

// Whether a number format code shows a date or time (outside quotes, escapes and [colour] blocks).
bool IsDateFormatCode(std::string_view code) {
    // The quoted and bracket flags carry state from one character to the next, so letters inside a
    // literal don't count: 0" days" gives false although it holds d, a, y and s, while yyyy-mm-dd
    // gives true at its first y.
    bool quoted = false, bracket = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (quoted) {
            quoted = c != '"';
            continue;
        }
        if (bracket) {
            bracket = c != ']';
            // [h], [mm], [ss] are elapsed times
            if (bracket && (c == 'h' || c == 'H' || c == 's' || c == 'S'))
                return true;
            continue;
        }
        switch (c) {
        case '"': quoted = true; break;
        case '[': bracket = true; break;
        // Backslash shows the next character as it is, underscore leaves a gap as wide as it, and
        // asterisk repeats it. In all three cases that character isn't a date field, so it is
        // stepped over: 0\d is a plain number.
        case '\\':
        case '_':
        case '*': ++i; break;
        case 'y': case 'Y': case 'd': case 'D': case 'm': case 'M': case 'h': case 'H': case 's': case 'S':
            return true;
        case 'G': case 'g': // "General"
            return false;
        default: break;
        }
    }
    return false;
}

// Covers number format ids a file may use without defining a code for them. Both ends of each
// range count: 22 is a date, 23 is not. commit_cell_xf asks here when formats_ has no entry for
// the id, so a code given in the file wins.
bool IsBuiltinDateFormat(std::size_t id) {
    return (id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) || (id >= 50 && id <= 58);
}

// Number formats and cell formats, for telling a date from a number.
class Styles final : public iface::import_styles {
public:
    // An index past the recorded formats reads as "not a date", so a cell with an unknown format
    // keeps its plain number.
    bool XfIsDate(std::size_t xf) const { return xf < xfDate_.size() && xfDate_[xf]; }

    void set_number_format_count(size_t) override {}
    void set_number_format_identifier(size_t id) override { curId_ = id; }
    void set_number_format_code(std::string_view s) override { curCode_ = std::string(s); }
    size_t commit_number_format() override {
        // The code is judged here and its text dropped; what stays is one flag per id. An id
        // defined twice takes the later verdict.
        formats_[curId_] = IsDateFormatCode(curCode_);
        curId_ = 0;
        curCode_.clear();
        return formats_.size() - 1;
    }
    void set_xf_number_format(size_t index) override { curXfFormat_ = index; }
    size_t commit_cell_xf() override {
        // The lookup happens at once, so a number format has to be committed before the cell
        // formats that use it. With id 164 defined as yyyy-mm-dd, a cell format naming 164 pushes
        // true; one naming 14 with no code of its own gets true from the built-in ranges.
        const auto it = formats_.find(curXfFormat_);
        xfDate_.push_back(it != formats_.end() ? it->second : IsBuiltinDateFormat(curXfFormat_));
        // Back to format 0, so that a following cell format which names no number format doesn't
        // inherit this one.
        curXfFormat_ = 0;
        // The position in xfDate_ is the index that set_format later receives for a cell, so
        // exactly one entry has to be pushed per cell format.
        return xfDate_.size() - 1;
    }
    // Style formats and differential formats go through the same set_xf_number_format. They are
    // not pushed, as that would shift the cell format indexes, but the pending id must be cleared
    // or it would leak into the next cell format.
    size_t commit_cell_style_xf() override { curXfFormat_ = 0; return 0; }
    size_t commit_dxf() override { curXfFormat_ = 0; return 0; }

    void set_font_count(size_t) override {}
    void set_font_bold(bool) override {}
    void set_font_italic(bool) override {}
    void set_font_name(std::string_view) override {}
    void set_font_size(double) override {}
    void set_font_underline(ss::underline_t) override {}
    void set_font_underline_width(ss::underline_width_t) override {}
    void set_font_underline_mode(ss::underline_mode_t) override {}
    void set_font_underline_type(ss::underline_type_t) override {}
    void set_font_underline_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_strikethrough_style(ss::strikethrough_style_t) override {}
    void set_strikethrough_type(ss::strikethrough_type_t) override {}
    void set_strikethrough_width(ss::strikethrough_width_t) override {}
    void set_strikethrough_text(ss::strikethrough_text_t) override {}
    size_t commit_font() override { return 0; }
    void set_fill_count(size_t) override {}
    void set_fill_pattern_type(ss::fill_pattern_t) override {}
    void set_fill_fg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    void set_fill_bg_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    size_t commit_fill() override { return 0; }
    void set_border_count(size_t) override {}
    void set_border_style(ss::border_direction_t, ss::border_style_t) override {}
    void set_border_color(ss::border_direction_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t,
                          ss::color_elem_t) override {}
    void set_border_width(ss::border_direction_t, double, orcus::length_unit_t) override {}
    size_t commit_border() override { return 0; }
    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    size_t commit_cell_protection() override { return 0; }
    void set_cell_xf_count(size_t) override {}
    void set_cell_style_xf_count(size_t) override {}
    void set_dxf_count(size_t) override {}
    void set_xf_font(size_t) override {}
    void set_xf_fill(size_t) override {}
    void set_xf_border(size_t) override {}
    void set_xf_protection(size_t) override {}
    void set_xf_style_xf(size_t) override {}
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(ss::hor_alignment_t) override {}
    void set_xf_vertical_alignment(ss::ver_alignment_t) override {}
    void set_cell_style_count(size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(size_t) override {}
    void set_cell_style_builtin(size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    size_t commit_cell_style() override { return 0; }

private:
    // Number format id to "shows a date"; a map, because ids are sparse and chosen by the file.
    std::map<std::size_t, bool> formats_;
    // One flag per cell format, in order of commit.
    std::vector<bool> xfDate_;
    std::size_t curId_ = 0, curXfFormat_ = 0;
    std::string curCode_;
};

class SharedStrings final : public iface::import_shared_strings {
public:
    // The pointer goes into strings_, so a later append, add or commit_segments may invalidate it;
    // set_string copies the text right away.
    const QString* At(std::size_t i) const { return i < strings_.size() ? &strings_[i] : nullptr; }

    // Pushes even a text that is already there: cells refer to shared strings by position, and
    // dropping a duplicate would shift all that follow.
    size_t append(std::string_view s) override {
        strings_.push_back(FromUtf8(s));
        return strings_.size() - 1;
    }
    // Unlike append, gives a repeated text the index it got the first time: adding "a", "b", "a"
    // to an empty table returns 0, 1, 0. The lookup knows texts that came through add; one that
    // came through append gets a second entry here.
    size_t add(std::string_view s) override {
        const QString q = FromUtf8(s);
        const auto it = index_.constFind(q);
        if (it != index_.constEnd())
            return *it;
        strings_.push_back(q);
        index_.insert(q, strings_.size() - 1);
        return strings_.size() - 1;
    }
    void set_segment_font(size_t) override {}
    void set_segment_bold(bool) override {}
    void set_segment_italic(bool) override {}
    void set_segment_font_name(std::string_view) override {}
    void set_segment_font_size(double) override {}
    void set_segment_font_color(ss::color_elem_t, ss::color_elem_t, ss::color_elem_t, ss::color_elem_t) override {}
    // Rich text arrives in differently formatted pieces; they are joined without their formatting
    // until commit_segments stores them as one string, so "ab" and "c" become the single entry
    // "abc".
    void append_segment(std::string_view s) override { segments_ += FromUtf8(s); }
    size_t commit_segments() override {
        strings_.push_back(segments_);
        segments_.clear();
        return strings_.size() - 1;
    }

private:
    std::vector<QString> strings_;
    QHash<QString, std::size_t> index_;
    QString segments_;
};

// Takes 0-based positions: row 1048575 is the last one accepted, 1048576 is refused. The exception
// carries the reason without the file name.
void CheckPlace(ss::row_t row, ss::col_t col) {
    if (row < 0 || col < 0 || row >= kWorkbookMaxRows || col >= kWorkbookMaxColumns)
        throw TLimitBreach{QStringLiteral("单元格超出工作表允许的范围（最多 %1 行、%2 列）")
                               .arg(kWorkbookMaxRows)
                               .arg(kWorkbookMaxColumns)};
}

// Counts UTF-16 units, as QString does, so a character outside the basic plane counts as two.
void CheckText(const QString& s) {
    if (s.size() > kWorkbookMaxCellText)
        throw TLimitBreach{QStringLiteral("单元格文字超过 %1 个字符").arg(kWorkbookMaxCellText)};
}

class Sheet;

// Collects the cached result of one formula and hands it to its sheet on commit; the formula text
// itself is dropped. The expected order is set_position, then at most one result, then commit.
class Formula final : public iface::import_formula {
public:
    explicit Formula(Sheet& sheet) : sheet_(sheet) {}
    void set_position(ss::row_t row, ss::col_t col) override {
        row_ = row;
        col_ = col;
        // Forgets the previous formula's result. One object serves the whole sheet, so without
        // this a formula with no cached result would repeat the value of the one before it.
        result_ = {};
    }
    void set_formula(ss::formula_grammar_t, std::string_view) override {}
    void set_shared_formula_index(size_t) override {}
    void set_result_string(std::string_view value) override {
        result_.kind = TWorkbookCell::Kind::Text;
        result_.text = FromUtf8(value);
    }
    void set_result_value(double value) override {
        result_.kind = TWorkbookCell::Kind::Number;
        result_.number = value;
    }
    void set_result_bool(bool value) override {
        result_.kind = TWorkbookCell::Kind::Bool;
        result_.number = value ? 1 : 0;
    }
    void set_result_empty() override { result_ = {}; }
    void commit() override;

private:
    Sheet& sheet_;
    ss::row_t row_ = 0;
    ss::col_t col_ = 0;
    TWorkbookCell result_;
};

// One worksheet; only the chosen one keeps its cells.
class Sheet final : public iface::import_sheet {
public:
    // formula_ keeps a reference to this very object, so a Sheet must stay at its address; Factory
    // therefore holds sheets through unique_ptr.
    Sheet(TWorksheetGrid* grid, const SharedStrings& strings, const Styles& styles)
        : grid_(grid), strings_(strings), styles_(styles), formula_(*this) {}

    // The common way into the grid for single cells and formula results. The position is checked
    // before the grid test, so a cell out of range refuses the workbook even on a sheet that isn't
    // kept; text length is checked on the chosen sheet alone.
    void Put(ss::row_t row, ss::col_t col, TWorkbookCell cell) {
        CheckPlace(row, col);
        if (!grid_)
            return;
        if (cell.kind == TWorkbookCell::Kind::Text)
            CheckText(cell.text);
        grid_->Set(row, col, std::move(cell));
    }

    iface::import_formula* get_formula() override { return &formula_; }
    void set_auto(ss::row_t row, ss::col_t col, std::string_view s) override {
        TWorkbookCell c;
        const QString t = FromUtf8(s);
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok) {
            c.kind = TWorkbookCell::Kind::Number;
            c.number = v;
        } else if (!t.isEmpty()) {
            c.kind = TWorkbookCell::Kind::Text;
            c.text = t;
        }
        Put(row, col, std::move(c));
    }
    void set_string(ss::row_t row, ss::col_t col, ss::string_id_t sindex) override {
        const QString* s = strings_.At(sindex);
        // With three shared strings the valid indexes are 0 to 2; index 3 refuses the workbook,
        // since going on would silently lose the cell's text.
        if (!s)
            throw TLimitBreach{QStringLiteral("单元格引用了不存在的共享文字")};
        TWorkbookCell c;
        // An empty shared string leaves the cell Empty, so IsEmpty holds for it and Text cells
        // from here have some text.
        if (!s->isEmpty()) {
            c.kind = TWorkbookCell::Kind::Text;
            c.text = *s;
        }
        Put(row, col, std::move(c));
    }
    void set_value(ss::row_t row, ss::col_t col, double value) override {
        TWorkbookCell c;
        c.kind = TWorkbookCell::Kind::Number;
        c.number = value;
        Put(row, col, std::move(c));
    }
    void set_bool(ss::row_t row, ss::col_t col, bool value) override {
        TWorkbookCell c;
        c.kind = TWorkbookCell::Kind::Bool;
        c.number = value ? 1 : 0;
        Put(row, col, std::move(c));
    }
    void set_date_time(ss::row_t row, ss::col_t col, int year, int month, int day, int hour, int minute,
                       double second) override {
        TWorkbookCell c;
        c.kind = TWorkbookCell::Kind::Date;
        c.text = DateTimeText(year, month, day, hour, minute, second);
        Put(row, col, std::move(c));
    }
    void set_format(ss::row_t row, ss::col_t col, size_t xf_index) override {
        CheckPlace(row, col);
        // Merely noted, to be resolved in ApplyDateFormats. Index 0 and columns past the stored
        // ones are left out, which keeps the list short on large sheets.
        if (grid_ && xf_index != 0 && col < TWorksheetGrid::kMaxColumns)
            formats_.push_back({row, col, xf_index});
    }
    // The styles part comes after the sheets: numbers shown as dates become dates at the end.
    void ApplyDateFormats() {
        if (!grid_)
            return;
        for (const auto& f : formats_) {
            if (!styles_.XfIsDate(f.xf))
                continue;
            const TWorkbookCell& c = grid_->Cell(f.row, f.col);
            // Text, Bool and Empty cells keep their kind whatever their format. A cell already
            // turned into a date is passed over too, so a position listed twice is converted once.
            if (c.kind != TWorkbookCell::Kind::Number)
                continue;
            TWorkbookCell d;
            d.kind = TWorkbookCell::Kind::Date;
            // The serial stays in number beside the text, unlike dates from set_date_time, whose
            // number remains 0.
            d.number = c.number;
            d.text = DateSerialText(c.number);
            grid_->Set(f.row, f.col, std::move(d));
        }
        formats_.clear();
    }
    void set_format(ss::row_t, ss::col_t, ss::row_t, ss::col_t, size_t) override {}
    // Copies the source cell into the range_size rows below it: row 4 with a range of 3 fills rows
    // 5, 6 and 7. A range of 0 changes nothing.
    void fill_down_cells(ss::row_t src_row, ss::col_t src_col, ss::row_t range_size) override {
        CheckPlace(src_row, src_col);
        if (range_size < 0 || src_row + range_size >= kWorkbookMaxRows)
            CheckPlace(kWorkbookMaxRows, src_col);
        if (!grid_)
            return;
        // A copy, not a reference: the Set calls below may grow the storage the source cell lives
        // in.
        const TWorkbookCell c = grid_->Cell(src_row, src_col);
        for (ss::row_t r = 1; r <= range_size; ++r)
            grid_->Set(src_row + r, src_col, c);
    }
    // Tells the reader the same bounds that CheckPlace enforces, so the two have to change
    // together.
    ss::range_size_t get_sheet_size() const override {
        ss::range_size_t s;
        s.rows = kWorkbookMaxRows;
        s.columns = kWorkbookMaxColumns;
        return s;
    }

private:
    struct Format {
        ss::row_t row;
        ss::col_t col;
        std::size_t xf;
    };

    // Not owned; null marks a sheet that isn't kept, whose cells are checked for position and then
    // dropped.
    TWorksheetGrid* grid_;
    const SharedStrings& strings_;
    // Held by reference and read in ApplyDateFormats, because the formats may still be incomplete
    // when the sheet is created.
    const Styles& styles_;
    Formula formula_;
    std::vector<Format> formats_;
};

// Defined down here because Sheet has to be complete for the call. The result is copied, and stays
// in place until the next set_position.
void Formula::commit() { sheet_.Put(row_, col_, result_); }

class GlobalSettings final : public iface::import_global_settings {
public:
    void set_origin_date(int, int, int) override {}
    // Remembered just to be given back to the reader when it asks; xlsx holds until something else
    // is set.
    void set_default_formula_grammar(ss::formula_grammar_t g) override { grammar_ = g; }
    ss::formula_grammar_t get_default_formula_grammar() const override { return grammar_; }
    void set_character_set(orcus::character_set_t) override {}

private:
    ss::formula_grammar_t grammar_ = ss::formula_grammar_t::xlsx;
};

// Cell addresses in A1 form ("$B$12"), which the xlsx reader asks for the dimensions and formulas.
class A1Resolver final : public iface::import_reference_resolver {
public:
    // Letters are read as base-26 digits with A as 1, then 1 is taken off for the 0-based result.
    // "$B$12" gives column 1, row 11; "AB7" gives 1*26+2 = 28, so column 27, row 6. The worksheet
    // limits aren't applied here but when a cell is stored.
    ss::src_address_t resolve_address(std::string_view address) override {
        ss::src_address_t a{0, 0, 0};
        std::size_t i = 0;
        const auto skipDollar = [&] {
            if (i < address.size() && address[i] == '$')
                ++i;
        };
        skipDollar();
        long col = 0, row = 0;
        std::size_t letters = 0, digits = 0;
        // At most 4 letters and 8 digits are taken, which keeps col and row well within a long. A
        // fifth letter or ninth digit stays unread and is refused by the length test below.
        for (; i < address.size() && std::isalpha(static_cast<unsigned char>(address[i])) && letters < 4; ++i, ++letters)
            col = col * 26 + (std::toupper(static_cast<unsigned char>(address[i])) - 'A' + 1);
        skipDollar();
        for (; i < address.size() && std::isdigit(static_cast<unsigned char>(address[i])) && digits < 8; ++i, ++digits)
            row = row * 10 + (address[i] - '0');
        if (i != address.size() || (!letters && !digits))
            throw TLimitBreach{QStringLiteral("单元格地址“%1”不合法").arg(FromUtf8(address).left(40))};
        // A part that is missing counts as 0, so the bare column "C" resolves to column 2, row 0,
        // and the bare row "5" to column 0, row 4.
        a.column = letters ? static_cast<ss::col_t>(col - 1) : 0;
        a.row = digits ? static_cast<ss::row_t>(row - 1) : 0;
        return a;
    }
    ss::src_range_t resolve_range(std::string_view range) override {
        // Without a colon, substr(0, npos) is the whole text, and the one cell serves as both
        // ends; "A1:C5" gives rows 0 to 4 and columns 0 to 2.
        const std::size_t colon = range.find(':');
        ss::src_range_t r;
        r.first = resolve_address(range.substr(0, colon));
        r.last = colon == std::string_view::npos ? r.first : resolve_address(range.substr(colon + 1));
        return r;
    }
};

// Owns what the reader fills during one import and writes names and cells straight into the
// TWorkbook it was given, which has to outlive it. After a failed read that workbook may be partly
// filled.
class Factory final : public iface::import_factory {
public:
    Factory(TWorkbook& out, int sheetIndex) : out_(out), sheetIndex_(sheetIndex) {}

    iface::import_global_settings* get_global_settings() override { return &settings_; }
    iface::import_shared_strings* get_shared_strings() override { return &strings_; }
    iface::import_styles* get_styles() override { return &styles_; }
    iface::import_reference_resolver* get_reference_resolver(ss::formula_ref_context_t) override { return &resolver_; }
    iface::import_sheet* append_sheet(ss::sheet_t index, std::string_view name) override {
        // sheetNames, sheets_ and the wanted index all rely on the same numbering, so a sheet that
        // arrives out of turn stops the import instead of being stored under another's name.
        if (index != static_cast<ss::sheet_t>(sheets_.size()))
            throw TLimitBreach{QStringLiteral("工作表的顺序不对")};
        out_.sheetNames.append(FromUtf8(name));
        // The one place where the chosen sheet gets its grid. If sheetIndex matches none, all
        // sheets run without one and ReadOrcusWorkbook reports it afterwards.
        TWorksheetGrid* grid = index == sheetIndex_ ? &out_.grid : nullptr;
        sheets_.push_back(std::make_unique<Sheet>(grid, strings_, styles_));
        return sheets_.back().get();
    }
    // When two sheets share a name, the first one is returned; an unknown name gives null.
    iface::import_sheet* get_sheet(std::string_view name) override {
        const QString n = FromUtf8(name);
        for (qsizetype i = 0; i < out_.sheetNames.size(); ++i)
            if (out_.sheetNames[i] == n)
                return sheets_[static_cast<std::size_t>(i)].get();
        return nullptr;
    }
    iface::import_sheet* get_sheet(ss::sheet_t index) override {
        return index >= 0 && index < static_cast<ss::sheet_t>(sheets_.size()) ? sheets_[static_cast<std::size_t>(index)].get()
                                                                               : nullptr;
    }
    void finalize() override {
        // Runs once cells and styles are both in, the earliest point at which a format index can
        // be told to be a date.
        for (auto& sheet : sheets_)
            sheet->ApplyDateFormats();
    }

private:
    TWorkbook& out_;
    int sheetIndex_;
    GlobalSettings settings_;
    SharedStrings strings_;
    Styles styles_;
    A1Resolver resolver_;
    // Declared last, so the sheets are destroyed before the strings_ and styles_ they refer to.
    std::vector<std::unique_ptr<Sheet>> sheets_;
};

} // namespace

// Expects out.sheetNames to be empty on entry: names are appended to it, and Factory uses
// positions in that list as positions in its own list of sheets.
void ReadOrcusWorkbook(const QByteArray& bytes, bool ods, const QString& name, int sheetIndex, TWorkbook& out) {
    out.sheetIndex = sheetIndex;
    Factory factory(out, sheetIndex);
    const QByteArray package = ods ? bytes : NormalisePackage(bytes);
    CheckCharacterReferences(package);
    // A view, not a copy, so package has to stay alive and unchanged until read_stream returns.
    // The character reference check above runs on these same bytes, after normalising.
    const std::string_view stream(package.constData(), static_cast<std::size_t>(package.size()));
    try {
        if (ods) {
            orcus::orcus_ods filter(&factory);
            filter.read_stream(stream);
        } else {
            orcus::orcus_xlsx filter(&factory);
            filter.read_stream(stream);
        }
    } catch (const TLimitBreach&) {
        // Passed on as it is, so the precise reason raised by the callbacks isn't replaced by a
        // general one.
        throw;
    } catch (const std::bad_alloc&) {
        // Caught ahead of std::exception, its base class, which would otherwise report a lack of
        // memory as a damaged file.
        throw TLimitBreach{QStringLiteral("工作簿过大，内存不足")};
    } catch (const std::exception& e) {
        throw TLimitBreach{QStringLiteral("文件已损坏（%1）").arg(QString::fromUtf8(e.what()))};
    }
    if (sheetIndex < 0 || sheetIndex >= out.sheetNames.size()) {
        // A workbook with no sheets at all passes without an exception and leaves the name list
        // empty for the caller to see. Otherwise the message counts from 1: index 3 in a workbook
        // of three sheets is reported as the 4th.
        if (!out.sheetNames.isEmpty())
            throw Error(QStringLiteral("无法读取工作簿“%1”：没有第 %2 个工作表").arg(name).arg(sheetIndex + 1));
    }
}

} // namespace ruvo::workbook_detail
