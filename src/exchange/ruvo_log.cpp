/*
 * Builds a time-stamped line, encodes it as GBK and appends it to the log; opening, a short write
 * or a failed flush all come back as false.
 */
#include "ruvo_log.h"

#include "gbk_codec.h"
#include "program_folder.h"

#include <QDateTime>
#include <QFile>

namespace ruvo {

bool WriteRUVOLog(const QString& message) {
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) +
                         QStringLiteral(": ") + message + QStringLiteral("\r\n");
    const QByteArray bytes = gbk::Encode(line);
    QFile f(StateFolder() + QStringLiteral("RUVOLog.txt"));
    return f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(bytes) == bytes.size() && f.flush();
}

} // namespace ruvo
