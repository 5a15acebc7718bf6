#pragma once
// Reading a standard interface file (".招标清单", ".组价文件", "ZB.xml") into an InterfaceDocument.
//
// The body is GBK text whatever the declaration says. Element names compare exactly; attribute names
// ignore letter case, and when an element carries one twice the first counts. Entities follow the
// format's own rules (DecodeInterfaceEntities), not those of XML. A file that is not well-formed is
// refused with a message that names the line, the column and the element where reading stopped.

#include "interface_model.h"

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ruvo {

// Files larger than this are refused before anything is decoded.
inline constexpr qint64 kMaxInterfaceFileBytes = qint64(512) * 1024 * 1024;
// Bounds of the markup: real files nest about ten levels and hold a few hundred bytes per element.
inline constexpr int kMaxInterfaceDepth = 64;
inline constexpr qint64 kMaxInterfaceElements = 8000000;

// Refuses, before anything is parsed, text whose elements nest deeper or are more than the bounds
// allow for its size (the limit is named in the message). Throws Error.
void CheckInterfaceMarkup(QByteArrayView text, const QString& sourceName);

// Reads the file; throws ruvo::Error with a Chinese message when it cannot be opened or read.
// `shownName` names the file in messages when `path` is a working copy of the user's file.
InterfaceDocument ReadInterfaceXml(const QString& path, const QString& shownName = {});
// Reads bytes as above; `sourceName` names the input in messages.
InterfaceDocument ParseInterfaceXml(QByteArrayView bytes, const QString& sourceName = {});
// What a file must hold before an import starts, read with the same checks as above: the four
// has…Table flags and the attributes; no section is read into the model. For the program's check
// ahead of the interface library, which reads the whole file itself.
InterfaceDocument ReadInterfaceOutline(const QString& path, const QString& shownName = {});
// The outline of bytes, as above: the same flags and attributes, or the same error, as
// ParseInterfaceXml gives.
InterfaceDocument ParseInterfaceOutline(QByteArrayView bytes, const QString& sourceName = {});

// Undoes "&amp;", "&lt;", "&gt;", "&apos;", "&quot;" and numeric references ("&#65;", "&#x41;") to a
// character below 255; every other text from an "&" to the next ";", and an "&" with no ";" after it,
// stays as it is.
QString DecodeInterfaceEntities(QStringView text);

// The format's reading of values. A number is plain decimal text (blanks around it allowed); an
// integer must fit in 32 bits; a truth value is a number (0 false, anything else true) or True/False
// in any letter case, and anything else is false.
std::optional<double> ReadNumber(QStringView text);
std::optional<qint32> ReadInteger(QStringView text);
bool ReadTruth(QStringView text);

} // namespace ruvo
