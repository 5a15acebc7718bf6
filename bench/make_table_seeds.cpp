// Writes small table files, each a few KB, that start the fuzzing of the table file: files as this
// program saves them (every record type, BOQ rows with and without sub-rows) and files as older
// programs and other tools leave them (older record versions, a table this program does not know,
// a directory in another order).
//
//   make_table_seeds OUTPUT_DIR

#include "program_help.h"
#include "large_project.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

using namespace ruvo;

namespace {

// A table file image put together block by block, for layouts this program does not write itself.
class Image {
public:
    void Add(const char* code, int version, const QByteArray& bytes) { blocks_.push_back({code, version, bytes}); }

    QByteArray Build(std::uint32_t saveCounter) const {
        QByteArray img;
        ByteArraySink out(img);
        std::uint8_t head[TTableFileHeader::Size] = {5, 'R', 'D', 'R', 'V', 'B'};
        WriteLE<std::uint16_t>(head + 16, 1);
        WriteLE<std::uint16_t>(head + 18, 0);
        WriteLE(head + 20, saveCounter);
        WriteLE(head + 24, static_cast<std::uint32_t>(blocks_.size()));
        out.Write(head, sizeof head);
        std::int64_t pos = TTableFileHeader::Size + std::int64_t(TDirEntry::Size) * std::int64_t(blocks_.size());
        for (const Block& b : blocks_) {
            std::uint8_t entry[TDirEntry::Size];
            TDirEntry{b.code, b.version, pos, b.bytes.size()}.Write(entry);
            out.Write(entry, sizeof entry);
            pos += b.bytes.size();
        }
        for (const Block& b : blocks_)
            out.Write(b.bytes.constData(), b.bytes.size());
        return img;
    }

private:
    struct Block {
        QByteArray code;
        int version;
        QByteArray bytes;
    };
    std::vector<Block> blocks_;
};

// The first `size` bytes of a row: the fields added by later versions all sit at the end of a record.
QByteArray Prefix(const TDataItem& row, int size) { return QByteArray(reinterpret_cast<const char*>(row.Data()), size); }

QByteArray SubHeader(const char* name, int version, std::int64_t length) {
    QByteArray b(TDirEntry::Size, 0);
    // The stored offset is stale in files other tools carried; readers must not rely on it.
    TDirEntry{name, version, 0x7fff0000, length}.Write(reinterpret_cast<std::uint8_t*>(b.data()));
    return b;
}

void Save(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write " + path.toStdString());
}

QByteArray ReadBack(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return f.readAll();
}

} // namespace

int main(int argc, char** argv) {
    if (ruvo::AnswerHelpOrVersion(argc, argv, "make_table_seeds",
                                  "make_table_seeds 输出文件夹\n生成数据表文件模糊测试的种子文件"))
        return 0;
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_table_seeds OUTPUT_DIR\n");
        return 2;
    }
    try {
        const QString outDir = QFile::decodeName(argv[1]);
        QDir().mkpath(outDir);
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw std::runtime_error("no scratch folder");

        // One row in every table and four BOQ rows (all in JZGC) with one fee and one content row each.
        TRVDataBase db(scratch.filePath(QStringLiteral("source.dat")));
        bench::LargeProjectShape shape;
        shape.boqRows = 4;
        shape.contentRowsPerBoq = 1;
        shape.feeRowsPerBoq = 1;
        shape.otherRowsPerTable = 1;
        shape.seed = 7;
        bench::FillLargeProject(db, shape);

        auto write = [&](const char* name, std::initializer_list<TableId> ids) {
            const QString path = QDir(outDir).filePath(QString::fromLatin1(name));
            QFile::remove(path);
            auto io = TFileIO::CreateEmpty(path);
            std::vector<TTableSlot> slots;
            for (TableId id : ids)
                slots.push_back({QByteArray(Table(id).code), db.List(id)});
            io->WriteTables(slots);
        };

        write("empty", {});
        write("basic_info", {TableId::JBXX, TableId::FLSZ, TableId::GCHZ});
        write("small_records", {TableId::PHBCL, TableId::JXTBCL, TableId::RGYS, TableId::QTZYXM, TableId::PHB});
        write("resources", {TableId::ZYCL, TableId::JGJX, TableId::FDJ, TableId::SSL});

        // A BOQ row with its fee build-up and resource content, and one whose sub-tables are empty.
        {
            TFBFXDataList& source = *db.Boq(TableId::JZGC);
            TFBFXDataList boq;
            boq.Assign(source); // rows only: Assign copies records, not the sub-rows
            while (boq.Count() > 1)
                boq.Delete(boq.Count() - 1);
            boq.Row(0)->DEQFList().Assign(source.Row(0)->DEQFList());
            boq.Row(0)->DEHLList().Assign(source.Row(0)->DEHLList());
            const QString path = QDir(outDir).filePath(QStringLiteral("boq_row"));
            QFile::remove(path);
            TFileIO::CreateEmpty(path)->WriteTable(QStringLiteral("JDGC"), boq);

            TFBFXDataList bare;
            bare.Assign(source);
            while (bare.Count() > 1)
                bare.Delete(bare.Count() - 1);
            const QString barePath = QDir(outDir).filePath(QStringLiteral("boq_bare_row"));
            QFile::remove(barePath);
            auto io = TFileIO::CreateEmpty(barePath);
            io->WriteTable(QStringLiteral("CSXM"), bare);
            io->WriteTable(QStringLiteral("FLSZ"), *db.List(TableId::FLSZ));
        }

        // Rows in older record versions, a table unknown to this program and a directory not in
        // catalogue order, as older programs leave them.
        {
            Image img;
            img.Add("RGYS", 0, Prefix(*db.List(TableId::RGYS)->Items(0), records::RGYS.size));
            img.Add("GCHZ", 0, Prefix(*db.List(TableId::GCHZ)->Items(0), records::OOUnit.versionSizes[0]));
            img.Add("ZYCL", 1, Prefix(*db.List(TableId::ZYCL)->Items(0), records::RCJUnit.versionSizes[1]));
            img.Add("JGCL", 0, Prefix(*db.List(TableId::JGCL)->Items(0), records::RCJUnit.versionSizes[0]));
            img.Add("PHB", 0, Prefix(*db.List(TableId::PHB)->Items(0), records::PHB.versionSizes[0]));
            img.Add("JXTB", 1, Prefix(*db.List(TableId::JXTB)->Items(0), records::Construct.versionSizes[1]));
            img.Add("ZZZZ", 3, QByteArray("kept as it is by every save", 27));
            Save(QDir(outDir).filePath(QStringLiteral("older_versions")), img.Build(41));
        }
        {
            // A BOQ row of version 0 with stale sub-header offsets.
            const TFBFXDataItem& row = *db.Boq(TableId::JZGC)->Row(1);
            QByteArray block = Prefix(row, records::FBFX.versionSizes[0]);
            const QByteArray fee = Prefix(*row.DEQFList().Items(0), records::DEQF.size);
            const QByteArray content = Prefix(*row.DEHLList().Items(0), records::DEHL.size);
            block += SubHeader(SubBlockFee, 0, fee.size()) + fee;
            block += SubHeader(SubBlockContent, 0, content.size()) + content;
            Image img;
            img.Add("JSGC", 0, block);
            img.Add("JBXX", 0, Prefix(*db.List(TableId::JBXX)->Items(0), records::JBXX.size));
            Save(QDir(outDir).filePath(QStringLiteral("boq_version0")), img.Build(3));
        }

        // Each seed must load: a seed that is refused starts the fuzzer in the wrong place.
        for (const QString& name : QDir(outDir).entryList(QDir::Files)) {
            const QString path = QDir(outDir).filePath(name);
            const QByteArray before = ReadBack(path);
            const QString copy = scratch.filePath(QStringLiteral("check.dat"));
            QFile::remove(copy);
            Save(copy, before);
            TRVDataBase check(copy);
            check.LoadAll();
            std::printf("%s: %lld bytes\n", qPrintable(name), static_cast<long long>(before.size()));
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_table_seeds: %s\n", e.what());
        return 1;
    }
}
