#include "log.h"

#include "gbk_codec.h"
#include "program_folder.h"

#include <QDateTime>
#include <QFile>
#include <stdexcept>

namespace ruvo {

void WriteLog(const QString& text) {
    const QString line = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd hh:mm:ss")) +
                         QStringLiteral("  : ") + text + QStringLiteral("\r\n");
    const QByteArray bytes = gbk::Encode(line);
    QFile f(StateFolder() + QStringLiteral("Log.txt"));
    // One write per entry, in append mode, so that entries of two writers never interleave.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append) || f.write(bytes) != bytes.size() || !f.flush())
        throw std::runtime_error(
            QStringLiteral("无法写入日志文件“%1”：%2").arg(f.fileName(), f.errorString()).toStdString());
}

} // namespace ruvo
