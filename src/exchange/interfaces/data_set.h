#pragma once
// The in-memory dataset that crosses between the program and the interface library: named columns,
// typed values, rows appended and posted. The caller creates and owns it; the callee only fills it.
// Header-only so that both sides compile the same code.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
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

    // Starts a new row; its values become visible with Post.
    void Append() {
        if (pending_.size() != std::size_t(columns_.size()))
            pending_ = std::vector<QVariant>(std::size_t(columns_.size()));
        else
            for (QVariant& v : pending_)
                v = QVariant();
        editing_ = true;
    }
    // Sets a column of the row being appended; a column the dataset lacks is an error of the caller.
    void SetValue(const QString& column, const QVariant& value) {
        const int i = ColumnIndex(column);
        if (!editing_ || i < 0)
            throw std::invalid_argument("no such column in the dataset: " + column.toStdString());
        pending_[std::size_t(i)] = value;
    }
    // The same by the column's position, for fillers that look their columns up once.
    void SetValue(int column, QVariant value) {
        if (!editing_ || column < 0 || std::size_t(column) >= pending_.size())
            throw std::invalid_argument("no such column in the dataset: " + std::to_string(column));
        pending_[std::size_t(column)] = std::move(value);
    }
    void Post() {
        if (!editing_)
            return;
        // The rows lie one after the other in one array: no allocation of its own for every row.
        for (QVariant& v : pending_)
            cells_.push_back(std::move(v));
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
    }

private:
    const QVariant& Cell(int row, int column) const {
        return cells_[std::size_t(row) * std::size_t(columns_.size()) + std::size_t(column)];
    }

    QStringList columns_;
    std::vector<QVariant> cells_; // row by row
    int rowCount_ = 0;
    std::vector<QVariant> pending_;
    bool open_ = false;
    bool editing_ = false;
    mutable std::vector<std::pair<const char*, int>> found_; // see ColumnIndex(const char*)
};

} // namespace ruvo
