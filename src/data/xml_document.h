#pragma once
// Loading and saving the program's small XML files with pugixml. Files that declare a GBK family
// encoding are transcoded first, since pugixml reads only the Unicode encodings; saving is atomic.

#include <QString>
#include <pugixml.hpp>

namespace ruvo {

// Loads the file into `doc`; false when it is missing, unreadable or not well-formed.
bool LoadXmlDocument(const QString& path, pugi::xml_document& doc, QString* error = nullptr);
// Where parsing stopped: 1-based line and column (in characters) of the parsed text, and the reason.
struct TXmlErrorPlace {
    int line = 0;
    int column = 0;
    QString reason;
};
// Parses bytes as above; `place` receives where a text that is not well-formed goes wrong.
bool ParseXmlDocument(const QByteArray& bytes, pugi::xml_document& doc, QString* error = nullptr,
                      TXmlErrorPlace* place = nullptr);
// Line and column (1-based, columns counted in characters) of byte `offset` of UTF-8 text.
void LineAndColumn(const QByteArray& utf8, qsizetype offset, int* line, int* column);
// Saves as UTF-8 with the declaration <?xml version="1.0" encoding="UTF-8"?>; throws on failure.
void SaveXmlDocument(pugi::xml_document& doc, const QString& path);

// Writes bytes to a new file beside `path`, flushes it to disk and renames it over `path`.
void WriteFileAtomically(const QString& path, const QByteArray& bytes);

// Attribute and element names of the files compare ignoring ASCII case where the format says so.
bool SameNameIgnoringCase(const char* a, const char* b);

inline QString Utf8(const char* s) { return QString::fromUtf8(s); }

} // namespace ruvo
