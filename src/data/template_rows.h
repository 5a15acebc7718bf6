#pragma once
// Row templates: the rows of one table kept in a JSON file, one object per row with every field of
// the row keyed by its caption (the row identity as "UID", the lock level as "FlagLock"). The
// new-project templates of the program folder ("模板数据/") and the grids' template commands use them.

#include "field_catalogue.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace ruvo {

class TDataItem;

using TTemplateRows = std::vector<std::unique_ptr<TDataItem>>;

// The rows of the file as rows of `type`; nothing when the file cannot be read or is not a template
// of rows. A row without "UID" gets a new identity; a value of the wrong kind leaves its default.
std::optional<TTemplateRows> ReadTemplateRows(const RecordType& type, const QString& path);

// Writes the rows to `path` atomically; false when the file cannot be written.
bool WriteTemplateRows(const std::vector<const TDataItem*>& rows, const RecordType& type, const QString& path);

} // namespace ruvo
