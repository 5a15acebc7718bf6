#pragma once
// Makes an OOXML package readable by liborcus 0.17, which follows only relative part names in the
// relationship files and drops inline strings; some writers (openpyxl among them) name the parts
// from the package root and write every text as an inline string.

#include <QByteArray>

namespace ruvo::workbook_detail {

// The package with every root-based relationship target rewritten relative to its part and every
// inline string moved into the shared strings; the bytes unchanged when there is neither. Throws
// TLimitBreach when the zip cannot be read.
QByteArray NormalisePackage(const QByteArray& package);

// Refuses (TLimitBreach) a package that liborcus 0.17 cannot be trusted with: an entry whose
// directory sizes do not fit the file (it allocates them unchecked), or an XML part holding a numeric
// character reference that is no character (it stops the whole program on an assertion for some).
void CheckCharacterReferences(const QByteArray& package);

} // namespace ruvo::workbook_detail
