/*
 * Turns rows of one record type into a JSON array and back. Writing builds one object per non-null
 * row from KeyOf and ValueOf and hands the finished text to ReplaceFileContents. Reading starts
 * each row from its defaults and lets SetFrom overwrite only what the object holds. Both
 * directions take their keys from KeyOf, so a change there makes existing files lose the fields
 * concerned when they are read.
 */
#include "template_rows.h"

#include "atomic_file.h"
#include "error.h"
#include "data_item.h"
#include "guid.h"
#include "null_number.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <limits>

namespace ruvo {
namespace {

// A template is a handful of rows; anything far larger is not one.
constexpr qint64 kMaxTemplateBytes = 64 * 1024 * 1024;

// Two fields with the same caption would share one key, and on writing the later one would replace
// the value of the earlier.
QString KeyOf(const FieldDef& f) {
    if (f.kind == FieldKind::Guid)
        return QStringLiteral("UID");
    return f.Caption();
}

// JSON has no form for NaN or infinity, so these and the null number are written as JSON null,
// which SetFrom reads back as the null number.
QJsonValue ValueOf(const TDataItem& row, const FieldDef& f) {
    switch (f.kind) {
    case FieldKind::Text:
    case FieldKind::Chars: return row.Text(f);
    case FieldKind::Number: {
        const double v = row.Number(f);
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

// Accepts a number written as text too: " 12.5 " gives 12.5, while "abc" or an empty string gives
// nothing.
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
            // The range is tested before the conversion, because a value outside it cannot be held
            // by the target type. Halves round away from zero, so 2.5 becomes 3 and -2.5 becomes
            // -3; 2147483648 is ignored.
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

} // namespace

std::optional<TTemplateRows> ReadTemplateRows(const RecordType& type, const QString& path) {
    QFile file(path);
    // The size is tested before readAll, so an oversized file is never loaded into memory.
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTemplateBytes)
        return std::nullopt;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray())
        return std::nullopt;
    TTemplateRows rows;
    for (const QJsonValue& v : doc.array()) {
        // One element that is not an object refuses the whole file; rows read so far are dropped.
        if (!v.isObject())
            return std::nullopt;
        const QJsonObject o = v.toObject();
        auto row = std::make_unique<TDataItem>(nullptr, type);
        row->ApplyDefaults(); // a row without "UID" gets a new identity
        for (const FieldDef& f : type.fields) {
            // An absent key keeps the default, whereas a key holding JSON null makes a numeric
            // field null.
            const auto it = o.constFind(KeyOf(f));
            if (it != o.constEnd())
                SetFrom(*row, f, *it);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

bool WriteTemplateRows(const std::vector<const TDataItem*>& rows, const RecordType& type, const QString& path) {
    QJsonArray out;
    for (const TDataItem* rec : rows) {
        // Null pointers are skipped, so the array can be shorter than the list.
        if (!rec)
            continue;
        QJsonObject o;
        for (const FieldDef& f : type.fields)
            o.insert(KeyOf(f), ValueOf(*rec, f));
        out.append(o);
    }
    try {
        ReplaceFileContents(path, QJsonDocument(out).toJson(QJsonDocument::Indented));
        return true;
    } catch (const Error&) {
        return false;
    }
}

} // namespace ruvo
