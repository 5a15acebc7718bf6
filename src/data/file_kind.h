#pragma once
// What kind of project file a path holds, told from its content rather than its name.

#include <QString>

namespace ruvo {

enum class FileKind { Missing, TableFile, ProjectXml, Unknown };

FileKind DetectFileKind(const QString& path);
QString FileKindName(FileKind kind); // Chinese, for messages and `info`

} // namespace ruvo
