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
        pending_ = QList<QVariant>(columns_.size());
        editing_ = true;
    }
    // Sets a column of the row being appended; a column the dataset lacks is an error of the caller.
    void SetValue(const QString& column, const QVariant& value) {
        const int i = ColumnIndex(column);
        if (!editing_ || i < 0)
            throw std::invalid_argument("no such column in the dataset: " + column.toStdString());
        pending_[i] = value;
    }
    // The same by the column's position, for fillers that look their columns up once.
    void SetValue(int column, const QVariant& value) {
        if (!editing_ || column < 0 || column >= pending_.size())
            throw std::invalid_argument("no such column in the dataset: " + std::to_string(column));
        pending_[column] = value;
    }
    void Post() {
        if (!editing_)
            return;
        rows_.push_back(std::move(pending_));
        editing_ = false;
    }

    int RowCount() const { return static_cast<int>(rows_.size()); }
    QVariant Value(int row, const QString& column) const {
        const int i = ColumnIndex(column);
        return (row < 0 || row >= RowCount() || i < 0) ? QVariant() : rows_[row][i];
    }
    QVariant Value(int row, int column) const { return rows_.at(row).value(column); }
    void Clear() { rows_.clear(); }

private:
    QStringList columns_;
    QList<QList<QVariant>> rows_;
    QList<QVariant> pending_;
    bool open_ = false;
    bool editing_ = false;
    mutable std::vector<std::pair<const char*, int>> found_; // see ColumnIndex(const char*)
};

} // namespace ruvo
