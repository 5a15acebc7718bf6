#pragma once
// The in-memory table a report prints: named, typed columns and rows of values. A detail dataset is
// joined to its master by a key column (PID of the detail equals ID of the master row).

#include <QHash>
#include <QString>
#include <QVariant>

#include <vector>

namespace ruvo {

enum class TReportFieldType { Text, Number, Integer, Boolean };

struct TReportField {
    QString name;
    TReportFieldType type = TReportFieldType::Text;
    int size = 255; // characters of a text column; 0: unlimited
};

class TReportDataSet {
public:
    // `userName` is how templates address the dataset ("Dataset" for the main one).
    explicit TReportDataSet(QString userName = QStringLiteral("Dataset"));

    const QString& UserName() const { return userName_; }

    // Columns are defined before the first row; a second column of the same name throws Error.
    void AddField(const QString& name, TReportFieldType type, int size = 255);
    int FieldCount() const { return int(fields_.size()); }
    const TReportField& Field(int index) const { return fields_.at(std::size_t(index)); }
    // -1 when there is no such column.
    int FieldIndex(const QString& name) const;

    // Appends a row of null values; SetValue then fills the row just appended.
    void Append();
    // Converts the value to the column's type (a text is cut to the column size); an unknown column
    // or a call before Append throws Error.
    void SetValue(const QString& field, const QVariant& value);
    void SetValue(int row, int field, const QVariant& value);
    int RowCount() const { return int(rows_.size()); }
    // Null for a null cell; throws std::out_of_range outside the table.
    const QVariant& Value(int row, int field) const { return rows_.at(std::size_t(row)).at(std::size_t(field)); }
    QVariant Value(int row, const QString& field) const;
    void Clear();

    // Makes this a detail of `master`: row r of the master owns the rows whose `detailKey` equals the
    // master's `masterKey` in row r.
    void SetMaster(const TReportDataSet* master, const QString& detailKey = QStringLiteral("PID"),
                   const QString& masterKey = QStringLiteral("ID"));
    const TReportDataSet* Master() const { return master_; }
    // Rows of this detail that belong to master row `masterRow`, in their order. Built once per change,
    // so walking every master row stays linear.
    const std::vector<int>& DetailRows(int masterRow) const;

private:
    static QString KeyText(const QVariant& v);

    QString userName_;
    std::vector<TReportField> fields_;
    QHash<QString, int> index_;
    std::vector<std::vector<QVariant>> rows_;
    const TReportDataSet* master_ = nullptr;
    QString detailKey_;
    QString masterKey_;
    mutable bool keysValid_ = false;
    mutable QHash<QString, std::vector<int>> byKey_;
};

} // namespace ruvo
