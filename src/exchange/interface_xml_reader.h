#pragma once
// Reading a standard interface file (".招标清单", ".组价文件", "ZB.xml") into an InterfaceDocument.
//
// The body is GBK text whatever the declaration says. Element names compare exactly; attribute names
// ignore letter case, and when an element carries one twice the first counts. Entities follow the
// format's own rules (DecodeInterfaceEntities), not those of XML. A file that is not well-formed is
// refused with a message that names the line, the column and the element where reading stopped.

#include "interface_model.h"

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>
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

// What an import reads of a file. For a file of the usual shape the priced rows and the compositions
// are read as the run comes to them, from the file's text and a light index of its elements, so that
// the whole model is never held; every other file is read whole as ReadInterfaceXml reads it. Either
// way the rows, the lookups and the messages are those of ReadInterfaceXml.
class InterfaceImportData {
public:
    // Over a document already read.
    explicit InterfaceImportData(InterfaceDocument doc);
    InterfaceImportData(InterfaceImportData&&) noexcept;
    InterfaceImportData& operator=(InterfaceImportData&&) noexcept;
    ~InterfaceImportData();

    // Every section but, when read as the run needs them, the priced rows, the norms and the lists.
    const InterfaceDocument& Document() const { return doc_; }
    // The rows of a priced section in document order.
    void ForEachPriced(PricedSectionId id, const std::function<void(const PricedRow&)>& fn) const;
    // The lookups of InterfaceLookup. An entry returned stays valid until the next call of the same
    // function.
    const CompositionEntry* ListEntry(const QString& variable);
    const CompositionEntry* NormEntry(const QString& deid);
    const ResourceSumItem* ResourceSum(const QString& code) const;

    struct Lazy;

private:
    friend InterfaceImportData ImportData(QByteArrayView bytes, const QString& name, QByteArray* owner,
                                          const QString& path);
    InterfaceImportData() = default;
    void IndexResources();

    InterfaceDocument doc_;
    std::unique_ptr<Lazy> lazy_;
    QHash<QString, int> lists_, resources_;
    QHash<int, int> norms_;
    CompositionEntry list_, norm_; // the entries last read, in the lazy form
};

// Reads the file for an import; throws ruvo::Error as ReadInterfaceXml does.
InterfaceImportData ReadInterfaceForImport(const QString& path, const QString& shownName = {});
// The same from bytes.
InterfaceImportData ParseInterfaceForImport(QByteArrayView bytes, const QString& sourceName = {});
// Both: `owner`, when given, holds `bytes`, read from `path` (see ReadInterfaceForImport).
InterfaceImportData ImportData(QByteArrayView bytes, const QString& name, QByteArray* owner, const QString& path);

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
