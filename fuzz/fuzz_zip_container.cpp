// Packages arrive from other parties: any bytes taken as a program-signature archive must list and
// extract without crashing, and extraction must never write outside its scratch folder.

#include "zip_container.h"
#include "error.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

// Every path below `root`, folders included.
QStringList Listing(const QString& root) {
    QStringList all;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << it.next();
    all.sort();
    return all;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace ruvo;
    // Outer folder: the archive, and a box whose parent holds the scratch folder of the extraction.
    static QTemporaryDir outer;
    if (!outer.isValid())
        std::abort();
    const QString root = outer.path();
    const QString archive = root + QStringLiteral("/in.RD");
    const QString box = root + QStringLiteral("/box");
    const QString dest = box + QStringLiteral("/dest");
    QDir(box).removeRecursively();
    QDir().mkpath(box);
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), qint64(size)) != qint64(size))
            std::abort();
    }
    const QStringList before = Listing(root);

    const TZipLimits limits{std::uint64_t(16) << 20, 256};
    try {
        (void)ListZipContainer(archive, limits);
    } catch (const Error&) {
    }
    for (const bool junk : {false, true}) {
        TZipReadOptions options;
        options.password = QStringLiteral("qz7391");
        options.limits = limits;
        options.junkPaths = junk;
        try {
            ExtractZipContainer(archive, dest, options);
        } catch (const Error&) {
        }
        // Whatever happened, nothing may exist outside the destination but what was there before.
        for (const QString& p : Listing(root))
            if (!before.contains(p) && !p.startsWith(dest + QLatin1Char('/')) && p != dest)
                std::abort();
        QDir(dest).removeRecursively();
    }
    return 0;
}
