/*
 * Streams indented JSON into a byte array owned by the caller. JsonWriter keeps no stack: the
 * depth gives the indentation, and two flags tell Separate whether a comma or a line break is due
 * before the next item. Calls must therefore nest properly, with each object value preceded by its
 * Key. WriteRowJson and WriteListJson drive one writer and call each other for nested lists.
 */
#include "json_dump.h"

#include "tables.h"

#include <QLocale>
#include <cmath>

namespace ruvo {

QByteArray JsonWriter::Quote(const QString& text) {
    QByteArray out;
    out.reserve(text.size() + 2);
    out += '"';
    // The loop runs over UTF-8 bytes, so the parts of a multi-byte character pass through
    // unchanged.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (static_cast<unsigned char>(c) < 0x20)
                out += QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
    return out;
}

// Runs before every key, value and opening bracket. A value after a key stays on the key's line.
// For an object with a = 1 and b = 2, the key a gets a line break without a comma, 1 gets nothing,
// and the key b gets a comma and a line break.
void JsonWriter::Separate() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (!first_)
        out_ += ',';
    if (depth_ > 0) {
        out_ += '\n';
        out_ += QByteArray(depth_ * 2, ' ');
    }
    first_ = false;
}

void JsonWriter::BeginObject() {
    Separate();
    out_ += '{';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndObject() {
    --depth_;
    // An object without members closes on the same line, as {}.
    if (!first_) {
        out_ += '\n';
        out_ += QByteArray(depth_ * 2, ' ');
    }
    out_ += '}';
    // The closed object is itself an item of its parent, so whatever follows it there needs a
    // comma.
    first_ = false;
}

void JsonWriter::BeginArray() {
    Separate();
    out_ += '[';
    ++depth_;
    first_ = true;
}

void JsonWriter::EndArray() {
    --depth_;
    if (!first_) {
        out_ += '\n';
        out_ += QByteArray(depth_ * 2, ' ');
    }
    out_ += ']';
    first_ = false;
}

void JsonWriter::Key(const QString& key) {
    Separate();
    out_ += Quote(key);
    out_ += ": ";
    afterKey_ = true;
}

void JsonWriter::Value(const QString& text) {
    Separate();
    out_ += Quote(text);
}

void JsonWriter::Value(double v) {
    Separate();
    // JSON has no place for these; a damaged record may hold them.
    if (std::isnan(v))
        out_ += "\"NaN\"";
    else if (std::isinf(v))
        out_ += v > 0 ? "\"Infinity\"" : "\"-Infinity\"";
    else
        out_ += QByteArray::number(v, 'g', QLocale::FloatingPointShortest);
}

void JsonWriter::Value(qint64 v) {
    Separate();
    out_ += QByteArray::number(v);
}

void JsonWriter::Value(bool v) {
    Separate();
    out_ += v ? "true" : "false";
}

void JsonWriter::Null() {
    Separate();
    out_ += "null";
}

void JsonWriter::Variant(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        Null();
        break;
    case QMetaType::Bool:
        Value(v.toBool());
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
        Value(v.toLongLong());
        break;
    case QMetaType::Double:
        Value(v.toDouble());
        break;
    // Types without a case of their own, unsigned integers among them, are written as quoted text.
    default:
        Value(v.toString());
    }
}

void WriteRowJson(JsonWriter& w, const TDataItem& row) {
    w.BeginObject();
    for (const FieldDef& f : row.Type().fields) {
        w.Key(f.Caption());
        w.Variant(row.Value(f));
    }
    // BOQ rows get two further members holding whole lists, whose rows pass through this function
    // again.
    if (const auto* boq = dynamic_cast<const TFBFXDataItem*>(&row)) {
        w.Key(QString::fromLatin1(SubBlockFee));
        WriteListJson(w, boq->DEQFList());
        w.Key(QString::fromLatin1(SubBlockContent));
        WriteListJson(w, boq->DEHLList());
    }
    w.EndObject();
}

void WriteListJson(JsonWriter& w, const TDataList& list) {
    w.BeginArray();
    for (int i = 0; i < list.Count(); ++i)
        WriteRowJson(w, *list.Items(i));
    w.EndArray();
}

} // namespace ruvo
