#pragma once
// The in-memory dataset that crosses between the program and the interface library: named columns,
// typed values, rows appended and posted. The caller creates and owns it; the callee only fills it.
// Header-only so that both sides compile the same code.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <algorithm>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace ruvo {

class TDataSet {
public:
    TDataSet() = default;
    explicit TDataSet(QStringList columns) : columns_(std::move(columns)) {}

    // A dataset is filled only while it is open; a closed one is refused by every filler.
    void Open() { open_ = true; }
    void Close() { open_ = false; }
    bool IsOpen() const { return open_; }

    const QStringList& Columns() const { return columns_; }
    // The column of that name, ignoring letter case as the staging store does; -1 when there is none.
    int ColumnIndex(const QString& name) const {
        for (qsizetype i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(name, Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        return -1;
    }
    bool HasColumn(const QString& name) const { return ColumnIndex(name) >= 0; }
    // The same for a name in Latin-1 letters. The importer asks for the same few columns of every row
    // by the same texts: where a text was found is remembered by its address (and checked on use).
    int ColumnIndex(const char* latin1) const {
        for (const auto& [text, i] : found_)
            if (text == latin1 && columns_[i].compare(QLatin1StringView(latin1), Qt::CaseInsensitive) == 0)
                return i;
        for (qsizetype i = 0; i < columns_.size(); ++i)
            if (columns_[i].compare(QLatin1StringView(latin1), Qt::CaseInsensitive) == 0) {
                if (found_.size() < 64)
                    found_.emplace_back(latin1, static_cast<int>(i));
                return static_cast<int>(i);
            }
        return -1;
    }

    // Room for this many rows in all, for a filler that knows how many come.
    void Reserve(int rows) {
        if (rows > 0)
            cells_.reserve(std::size_t(rows) * std::size_t(columns_.size()));
    }
    // Starts a new row; its values become visible with Post. The row is made in place, after the posted
    // ones: a row started again before it was posted starts empty again.
    void Append() {
        const std::size_t n = std::size_t(columns_.size());
        if (editing_)
            std::fill(cells_.end() - std::ptrdiff_t(n), cells_.end(), QVariant());
        else
            cells_.resize(cells_.size() + n);
        editing_ = true;
    }
    // Sets a column of the row being appended; a column the dataset lacks is an error of the caller.
    void SetValue(const QString& column, const QVariant& value) {
        const int i = ColumnIndex(column);
        if (!editing_ || i < 0)
            throw std::invalid_argument("no such column in the dataset: " + column.toStdString());
        Pending(i) = value;
    }
    // The same by the column's position, for fillers that look their columns up once.
    void SetValue(int column, QVariant value) {
        if (!editing_ || column < 0 || column >= columns_.size())
            throw std::invalid_argument("no such column in the dataset: " + std::to_string(column));
        Pending(column) = std::move(value);
    }
    void Post() {
        if (!editing_)
            return;
        ++rowCount_;
        editing_ = false;
    }

    int RowCount() const { return rowCount_; }
    QVariant Value(int row, const QString& column) const {
        const int i = ColumnIndex(column);
        return (row < 0 || row >= RowCount() || i < 0) ? QVariant() : Cell(row, i);
    }
    QVariant Value(int row, int column) const {
        return (row < 0 || row >= RowCount() || column < 0 || column >= columns_.size()) ? QVariant() : Cell(row, column);
    }
    void Clear() {
        cells_.clear();
        rowCount_ = 0;
        editing_ = false;
    }

private:
    QVariant& Pending(int column) {
        return cells_[std::size_t(rowCount_) * std::size_t(columns_.size()) + std::size_t(column)];
    }
    const QVariant& Cell(int row, int column) const {
        return cells_[std::size_t(row) * std::size_t(columns_.size()) + std::size_t(column)];
    }

    QStringList columns_;
    std::vector<QVariant> cells_; // row by row, the row being appended last
    int rowCount_ = 0;
    bool open_ = false;
    bool editing_ = false;
    mutable std::vector<std::pair<const char*, int>> found_; // see ColumnIndex(const char*)
};

} // namespace ruvo
