#pragma once
// Rows as JSON, keyed by field caption in catalogue order: NullNumber as null, GUIDs in registry
// form. BOQ rows carry their fee build-up under "ZMQF" and their resource content under "DEHL".

#include "data_list.h"

#include <QByteArray>

namespace ruvo {

class JsonWriter {
public:
    explicit JsonWriter(QByteArray& out) : out_(out) {}
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    void Key(const QString& key);
    void Value(const QString& text);
    void Value(double v);
    void Value(qint64 v);
    void Value(bool v);
    void Null();
    void Variant(const QVariant& v);

    static QByteArray Quote(const QString& text);

private:
    void Separate();
    QByteArray& out_;
    int depth_ = 0;
    bool first_ = true;
    bool afterKey_ = false;
};

void WriteRowJson(JsonWriter& w, const TDataItem& row);
void WriteListJson(JsonWriter& w, const TDataList& list);

} // namespace ruvo
