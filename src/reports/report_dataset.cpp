/*
 * Stores report rows as variants converted to their column's type, and finds the detail rows that
 * belong to one master row. Cells are addressed by position, and index_ turns a column name into
 * that position, so a row must have as many cells as fields_ has entries. The usual order is
 * AddField, Append, then SetValue on the row just added. DetailRows looks rows up by key text in
 * byKey_, which it builds on demand; whatever changes rows clears keysValid_ to force a rebuild.
 */
#include "report_dataset.h"

#include "error.h"

#include <cmath>

namespace ruvo {

TReportDataSet::TReportDataSet(QString userName) : userName_(std::move(userName)) {}

void TReportDataSet::AddField(const QString& name, TReportFieldType type, int size) {
    if (index_.contains(name))
        throw Error(QStringLiteral("数据集 %1 的字段 %2 重复").arg(userName_, name));
    index_.insert(name, int(fields_.size()));
    fields_.push_back({name, type, size});
    // Rows that already exist gain a null cell, otherwise the new column's position would lie
    // outside them.
    for (auto& row : rows_)
        row.emplace_back();
}

int TReportDataSet::FieldIndex(const QString& name) const { return index_.value(name, -1); }

void TReportDataSet::Append() {
    rows_.emplace_back(fields_.size());
    keysValid_ = false;
}

void TReportDataSet::SetValue(const QString& field, const QVariant& value) {
    const int f = FieldIndex(field);
    if (f < 0)
        throw Error(QStringLiteral("数据集 %1 没有字段 %2").arg(userName_, field));
    if (rows_.empty())
        throw Error(QStringLiteral("数据集 %1 还没有行").arg(userName_));
    SetValue(RowCount() - 1, f, value);
}

void TReportDataSet::SetValue(int row, int field, const QVariant& value) {
    const TReportField& f = fields_.at(std::size_t(field));
    QVariant& cell = rows_.at(std::size_t(row)).at(std::size_t(field));
    keysValid_ = false;
    // Null is settled before the conversions, which would turn it into false or an empty text.
    if (value.isNull()) {
        cell = QVariant();
        return;
    }
    switch (f.type) {
    case TReportFieldType::Text: {
        QString s = value.toString();
        if (f.size > 0 && s.size() > f.size)
            s.truncate(f.size);
        cell = s;
        break;
    }
    case TReportFieldType::Number: {
        bool ok = false;
        const double d = value.toDouble(&ok);
        // Text that is not a number, infinity and NaN all become a null cell instead of an error.
        cell = ok && std::isfinite(d) ? QVariant(d) : QVariant();
        break;
    }
    case TReportFieldType::Integer: {
        bool ok = false;
        const qlonglong i = value.toLongLong(&ok);
        cell = ok ? QVariant(i) : QVariant();
        break;
    }
    case TReportFieldType::Boolean:
        cell = value.toBool();
        break;
    }
}

QVariant TReportDataSet::Value(int row, const QString& field) const {
    const int f = FieldIndex(field);
    if (f < 0)
        throw Error(QStringLiteral("数据集 %1 没有字段 %2").arg(userName_, field));
    return Value(row, f);
}

void TReportDataSet::Clear() {
    rows_.clear();
    keysValid_ = false;
}

// The master is not owned and must outlive its use here. Key columns are kept by name and resolved
// at each DetailRows call, so they may be added after linking.
void TReportDataSet::SetMaster(const TReportDataSet* master, const QString& detailKey, const QString& masterKey) {
    master_ = master;
    detailKey_ = detailKey;
    masterKey_ = masterKey;
    keysValid_ = false;
}

QString TReportDataSet::KeyText(const QVariant& v) {
    // 3 and 3.0 must meet: integers and whole doubles compare as the same text.
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (std::floor(d) == d && std::abs(d) < 1e15)
            return QString::number(qlonglong(d));
    }
    return v.toString();
}

// The returned list lives in byKey_ or is the shared empty one; do not hold it across a change to
// the rows, since the next rebuild clears byKey_.
const std::vector<int>& TReportDataSet::DetailRows(int masterRow) const {
    static const std::vector<int> kNone;
    if (!master_)
        return kNone;
    const int mk = master_->FieldIndex(masterKey_);
    const int dk = FieldIndex(detailKey_);
    if (mk < 0 || dk < 0 || masterRow < 0 || masterRow >= master_->RowCount())
        return kNone;
    if (!keysValid_) {
        byKey_.clear();
        for (int r = 0; r < RowCount(); ++r) {
            const QVariant& v = Value(r, dk);
            if (!v.isNull())
                byKey_[KeyText(v)].push_back(r);
        }
        keysValid_ = true;
    }
    // The master's key is read afresh, so changes in the master need no rebuild here.
    const QVariant& key = master_->Value(masterRow, mk);
    if (key.isNull())
        return kNone;
    const auto it = byKey_.constFind(KeyText(key));
    return it == byKey_.constEnd() ? kNone : *it;
}

} // namespace ruvo
