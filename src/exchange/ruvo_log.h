#pragma once
// The interface library's log "RUVOLog.txt" in the program folder: one GBK line per entry,
// "yyyy-MM-dd hh:mm:ss: message", the file opened, appended to and closed for every line.

#include <QString>

namespace ruvo {

// False when the line could not be written; the library's callers log failures that they swallow,
// so a log that cannot be written must not turn into a failure of its own.
bool WriteRUVOLog(const QString& message);

} // namespace ruvo
