#pragma once
// The GBK code page of records, INI files and GBK XML. Encoded as GB18030, a superset of GBK that
// reads every GBK file and writes characters outside GBK without loss.

#include <QByteArray>
#include <QString>

namespace ruvo::gbk {

QByteArray Encode(QStringView text);
QString Decode(QByteArrayView bytes);

// Length in bytes of the longest prefix of `bytes` that is at most `maxBytes` long and does not end
// in the middle of a multi-byte character.
qsizetype CutAtBoundary(QByteArrayView bytes, qsizetype maxBytes);

// Encodes and cuts to at most `maxBytes` bytes at a character boundary.
QByteArray EncodeCut(QStringView text, qsizetype maxBytes);

} // namespace ruvo::gbk
