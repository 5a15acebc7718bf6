// Received packed tenders on arbitrary bytes: the container check, the body extraction and the
// unpacking of whatever the body is. Nothing may be written outside the unpack folder.

#include "packed_tender.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

using namespace ruvo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir root;
    const QString in = root.filePath(QStringLiteral("in"));
    QDir().mkpath(in);
    const QString path = in + QStringLiteral("/t.招标文件");
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    IsPackedTender(path);
    ExtractPackedBody(path);
    // Small bounds keep a crafted bomb from filling the disk during a run.
    UnpackOtherArchive(path, in + QStringLiteral("/out"), TUnpackLimits{std::int64_t(64) << 20, 2000});

    // Only the input (or the body that replaced it) and the unpack folder may exist.
    const QStringList top = QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    const QStringList inside = QDir(in).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    if (top != QStringList{QStringLiteral("in")})
        std::abort();
    for (const QString& name : inside)
        if (name != u"t.招标文件" && name != u"out")
            std::abort();
    QDir(in).removeRecursively();
    return 0;
}
