#pragma once
// The program's log "Log.txt" in the program folder.

#include <QString>

namespace ruvo {

// Appends "yyyyMMdd hh:mm:ss  : text" and CR LF, in GBK, creating the file when missing. A log that
// cannot be written is an I/O error of the caller: throws std::runtime_error.
void WriteLog(const QString& text);

} // namespace ruvo
