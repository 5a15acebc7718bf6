// The table file as a project database opens it. A file that is refused must be refused with
// ruvo::Error; a file that loads must save, and loading what was saved must give back the same rows,
// sub-rows of BOQ rows included, byte for byte.

#include "error.h"
#include "rv_database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace ruvo;

namespace {

// One scratch file per fuzzing process, on a memory file system when there is one: every save syncs.
const QString& ScratchFile() {
    static const QString base =
        QFileInfo(QStringLiteral("/dev/shm")).isWritable() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/ruvo-fuzz-table-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("ATemp.dat"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "fuzz_table_file: no scratch folder\n");
        std::abort();
    }
    return path;
}

[[noreturn]] void Finding(const char* what, const char* table = "", int row = -1, const char* detail = "") {
    std::fprintf(stderr, "fuzz_table_file: %s %s row %d %s\n", what, table, row, detail);
    std::abort();
}

void ExpectSameRows(const TDataList& saved, const TDataList& loaded, const char* table) {
    if (saved.Count() != loaded.Count()) {
        char counts[64];
        std::snprintf(counts, sizeof counts, "(saved %d rows, read back %d)", saved.Count(), loaded.Count());
        Finding("row count differs after save and load:", table, -1, counts);
    }
    for (int i = 0; i < saved.Count(); ++i) {
        if (std::memcmp(saved.Items(i)->Data(), loaded.Items(i)->Data(), saved.Type().size) != 0)
            Finding("record differs after save and load:", table, i);
        const auto* a = dynamic_cast<const TFBFXDataItem*>(saved.Items(i));
        const auto* b = dynamic_cast<const TFBFXDataItem*>(loaded.Items(i));
        if ((a == nullptr) != (b == nullptr))
            Finding("row class differs after save and load:", table, i);
        if (a) {
            ExpectSameRows(a->DEQFList(), b->DEQFList(), SubBlockFee);
            ExpectSameRows(a->DEHLList(), b->DEHLList(), SubBlockContent);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString& path = ScratchFile();
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            f.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size))
            Finding("cannot write the scratch file");
    }

    TRVDataBase first(path);
    try {
        first.LoadAll();
    } catch (const Error&) {
        return 0; // refused with a message: what a damaged file must get
    }

    try {
        first.SaveAll();
    } catch (const Error& e) {
        Finding("a file that loaded could not be saved:", "", -1, e.what());
    }

    TRVDataBase second(path);
    try {
        second.LoadAll();
    } catch (const Error& e) {
        Finding("a saved file could not be loaded:", "", -1, e.what());
    }
    for (const TableDef& t : Tables())
        ExpectSameRows(*first.List(t.id), *second.List(t.id), t.code);
    return 0;
}
