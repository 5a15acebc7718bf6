// The binary table file: layout, directory bookkeeping, atomic writes and damaged files.

#include "error.h"
#include "record_arena.h"
#include "rv_database.h"
#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The caption must name a field of the record type, because the result of the lookup is
// dereferenced without a check.
const FieldDef& F(const RecordType& t, const char* caption) { return *t.Field(std::string_view(caption)); }

// Both readers take a little-endian value at a byte offset and check no bounds. In the file header
// the tests use 20 for the write counter and 24 for the number of directory entries; in a 64-byte
// entry, 32 is the block's offset and 40 its length.
std::uint32_t U32(const QByteArray& b, int off) { return ReadLE<std::uint32_t>(reinterpret_cast<const std::uint8_t*>(b.constData()) + off); }
std::int64_t I64(const QByteArray& b, int off) { return ReadLE<std::int64_t>(reinterpret_cast<const std::uint8_t*>(b.constData()) + off); }

// Every field of every row gets a value derived from the row's position, so that any misplaced
// byte shows up when the file is read back.
void Fill(TDataItem& row, int seed) {
    for (const FieldDef& f : row.Type().fields) {
        switch (f.kind) {
        case FieldKind::Guid:
            // The GUID is new on each call, so two rows filled with the same seed still differ
            // here. Tests that compare such rows have to copy the record from one to the other
            // first.
            row.SetGuid(NewGuid());
            break;
        case FieldKind::Integer:
            // The field's offset goes into the value, so two fields of one row differ as well:
            // seed 3 at offset 20 gives 320.
            row.SetInteger(f, seed * 100 + f.offset);
            break;
        case FieldKind::Number:
            row.SetNumber(f, seed + f.offset / 1000.0);
            break;
        case FieldKind::Text:
        case FieldKind::Chars:
            // The text mixes the seed, Chinese characters and the caption, so an error in the text
            // encoding shows up as well as a misplaced field.
            row.SetText(f, QStringLiteral("%1水利%2").arg(seed).arg(QString::fromUtf8(f.caption)));
            break;
        case FieldKind::Flag:
            // The parity of seed plus offset decides the flag, so the same field flips between
            // neighbouring seeds: at offset 40, seed 3 gives true and seed 4 false.
            row.SetFlag(f, (seed + f.offset) % 2 == 1);
            break;
        }
    }
}

// Rows in every table; BOQ rows with fee build-up and resource content.
void Populate(TRVDataBase& db, int rowsPerTable = 2) {
    // One seed runs on through the tables, their rows and the sub-rows, so no two records filled
    // here share a seed.
    int seed = 1;
    for (const TableDef& t : Tables()) {
        TDataList* list = db.List(t.id);
        for (int i = 0; i < rowsPerTable; ++i) {
            TDataItem* row = list->Items(list->Add());
            Fill(*row, seed++);
            if (auto* boq = dynamic_cast<TFBFXDataItem*>(row)) {
                // The two sub-lists get different lengths, so mixing them up cannot go unnoticed:
                // row 0 gets one DEQF and two DEHL rows, row 1 gets two and three.
                for (int k = 0; k < i + 1; ++k)
                    Fill(*boq->DEQFList().Items(boq->DEQFList().Add()), seed++);
                for (int k = 0; k < i + 2; ++k)
                    Fill(*boq->DEHLList().Items(boq->DEHLList().Add()), seed++);
            }
        }
    }
}

// Compares the raw records byte by byte and then calls itself for the two sub-lists of a bill row.
// Both lists must have the same record type, since the size of the first is used for both. The
// ASSERT lines leave just this call; the calling test goes on.
void ExpectSameRows(const TDataList& a, const TDataList& b) {
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(std::memcmp(a.Items(i)->Data(), b.Items(i)->Data(), a.Type().size), 0) << "row " << i;
        auto* ra = dynamic_cast<const TFBFXDataItem*>(a.Items(i));
        auto* rb = dynamic_cast<const TFBFXDataItem*>(b.Items(i));
        // Both rows must be bill rows or neither, otherwise the sub-list comparison below would
        // use a null pointer.
        ASSERT_EQ(ra == nullptr, rb == nullptr);
        if (ra) {
            ExpectSameRows(ra->DEQFList(), rb->DEQFList());
            ExpectSameRows(ra->DEHLList(), rb->DEHLList());
        }
    }
}

// A table file image put together by hand, for layouts other programs write.
struct ImageBuilder {
    // Version 1.0 is what the reader accepts; the damaged-file test sets 2.0 and 1.1 to be
    // refused. The counter starts at 7 so that a test can tell a continued count from a fresh one.
    std::uint16_t major = 1, minor = 0;
    std::uint32_t counter = 7;
    // Holds what a test chooses for a table. The offset and length of its directory entry are
    // worked out in Build, so a test that needs wrong ones patches the finished image.
    struct Block {
        QByteArray code;
        std::int32_t version;
        QByteArray bytes;
    };
    std::vector<Block> blocks;

    // Writes the 28-byte header, one 64-byte entry per block, then the blocks themselves. The
    // order of the vector is the order of both the directory and the data.
    QByteArray Build() const {
        QByteArray img;
        ByteArraySink out(img);
        // The leading 5 is the length of the five letters that follow. The remaining bytes start
        // as zero, and the fields from byte 16 on are filled in below.
        std::uint8_t head[28] = {5, 'R', 'D', 'R', 'V', 'B'};
        WriteLE(head + 16, major);
        WriteLE(head + 18, minor);
        WriteLE(head + 20, counter);
        WriteLE(head + 24, static_cast<std::uint32_t>(blocks.size()));
        out.Write(head, 28);
        // The data starts behind the whole directory, so its position depends on the number of
        // blocks: 92 with one block, 156 with two.
        std::int64_t pos = 28 + 64 * static_cast<std::int64_t>(blocks.size());
        for (const Block& b : blocks) {
            TDirEntry e{b.code, b.version, pos, b.bytes.size()};
            std::uint8_t bytes[64];
            e.Write(bytes);
            out.Write(bytes, 64);
            // An empty block does not move the position, so it names the same offset as the block
            // after it.
            pos += b.bytes.size();
        }
        for (const Block& b : blocks)
            out.Write(b.bytes.constData(), b.bytes.size());
        return img;
    }
};

// Builds a 64-byte sub-header with version 0. Offset and length are taken as given and need not
// fit the data that follows, which lets tests imitate stale or wrong ones.
QByteArray SubHeader(const char* name, std::int64_t offset, std::int64_t length) {
    TDirEntry e{name, 0, offset, length};
    QByteArray b(64, 0);
    e.Write(reinterpret_cast<std::uint8_t*>(b.data()));
    return b;
}

} // namespace

TEST(TableFile, NewFileIsABareHeader) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("sub/ATemp.dat"));
    TFileIO::CreateEmpty(path);
    const QByteArray b = ReadBytes(path);
    // Bytes 16 to 19 hold version 1.0, the write counter at 20 starts at 1, and the entry count at
    // 24 is 0. Writing a first table therefore raises the counter to 2.
    const char expected[28] = {5, 'R', 'D', 'R', 'V', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(b, QByteArray(expected, 28));
}

TEST(TableFile, WriteTableKeepsTheDirectory) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    auto io = TFileIO::CreateEmpty(path);
    TJBXXDataList jbxx;
    jbxx.Add();
    jbxx.Add();
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    QByteArray b = ReadBytes(path);
    EXPECT_EQ(U32(b, 20), 2u);
    EXPECT_EQ(U32(b, 24), 1u);
    // The directory starts right after the 28-byte header, and each name in it is preceded by its
    // length.
    EXPECT_EQ(b.mid(28, 5), QByteArray("\x04" "JBXX"));
    // One entry puts the data at 28 + 64 = 92, and the length is two records of 1120 bytes.
    EXPECT_EQ(I64(b, 28 + 32), 92);
    EXPECT_EQ(I64(b, 28 + 40), 2 * 1120);
    // Kept to check below that the block is carried over unchanged when the directory grows.
    const QByteArray jbxxBlock = b.mid(92, 2240);
    EXPECT_EQ(jbxxBlock.left(1120), QByteArray(reinterpret_cast<const char*>(jbxx.Items(0)->Data()), 1120));

    // A second table: the first block moves by 64 bytes and keeps its bytes.
    TFSDDataList fdj;
    fdj.Add();
    io->WriteTable(QStringLiteral("FDJ"), fdj);
    b = ReadBytes(path);
    EXPECT_EQ(U32(b, 20), 3u);
    EXPECT_EQ(U32(b, 24), 2u);
    // With two entries the data starts at 28 + 2 * 64 = 156.
    EXPECT_EQ(I64(b, 28 + 32), 156);
    EXPECT_EQ(b.mid(156, 2240), jbxxBlock);
    // The second entry begins at 28 + 64 = 92, where the first block was before. Its own block
    // follows the 2240 bytes of the first, at 2396.
    EXPECT_EQ(I64(b, 92 + 32), 156 + 2240);
    EXPECT_EQ(I64(b, 92 + 40), 848);
    EXPECT_EQ(b.size(), 156 + 2240 + 848);

    // Rewriting the first table with fewer rows leaves one entry per table.
    jbxx.Delete(0);
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    TJBXXDataList back;
    io->ReadTable(QStringLiteral("JBXX"), back);
    ExpectSameRows(back, jbxx);
    // Still two entries: the table's existing entry is replaced, not added a second time.
    EXPECT_EQ(io->ReadHeader().entries.size(), 2u);

    // A table the file does not hold leaves the list as it was.
    TRGYSDataList rgys;
    // The row added here is what proves the point. An empty list could not show whether reading an
    // absent table clears it.
    rgys.Add();
    io->ReadTable(QStringLiteral("RGYS"), rgys);
    EXPECT_EQ(rgys.Count(), 1);
}

TEST(TableFile, BoqRowsCarryTwoSubHeaders) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    auto io = TFileIO::CreateEmpty(path);
    // A bill row is stored as its 5536-byte record, a ZMQF sub-header with its 864-byte DEQF rows,
    // and a DEHL sub-header with its 704-byte rows. The first row has no sub-rows and the second
    // has some, so both forms are checked.
    TFBFXDataList boq;
    boq.Add();
    auto* second = boq.Row(boq.Add());
    second->DEQFList().Add();
    second->DEHLList().Add();
    second->DEHLList().Add();
    io->WriteTable(QStringLiteral("JZGC"), boq);
    const QByteArray b = ReadBytes(path);
    const std::int64_t start = 92;
    // Row without sub-rows: the record and two sub-headers of length 0.
    const std::int64_t zmqf = start + 5536;
    EXPECT_EQ(b.mid(zmqf, 5), QByteArray("\x04" "ZMQF"));
    // A sub-header's offset is a position in the whole file, not in the block, and points right
    // behind the sub-header even when no rows follow: here 5628 + 64 = 5692.
    EXPECT_EQ(I64(b, zmqf + 32), zmqf + 64);
    EXPECT_EQ(I64(b, zmqf + 40), 0);
    const std::int64_t dehl = zmqf + 64;
    // The literal is split because D and E are hex digits, which the compiler would otherwise read
    // as part of the \x04 escape.
    EXPECT_EQ(b.mid(dehl, 5), QByteArray("\x04" "DEHL"));
    EXPECT_EQ(I64(b, dehl + 32), dehl + 64);
    EXPECT_EQ(I64(b, dehl + 40), 0);
    // The empty DEHL sub-header ends at 5756, where the second row begins, so that row's first
    // sub-header is at 5756 + 5536 = 11292.
    const std::int64_t zmqf2 = dehl + 64 + 5536;
    EXPECT_EQ(I64(b, zmqf2 + 32), zmqf2 + 64);
    EXPECT_EQ(I64(b, zmqf2 + 40), 864);
    // The one DEQF row pushes the DEHL sub-header to 11292 + 64 + 864 = 12220. Its two rows then
    // end at 13692, which is the file size expected below.
    const std::int64_t dehl2 = zmqf2 + 64 + 864;
    EXPECT_EQ(I64(b, dehl2 + 32), dehl2 + 64);
    EXPECT_EQ(I64(b, dehl2 + 40), 2 * 704);
    EXPECT_EQ(I64(b, 28 + 40), boq.StreamSize());
    EXPECT_EQ(b.size(), 92 + boq.StreamSize());

    TFBFXDataList back;
    io->ReadTable(QStringLiteral("JZGC"), back);
    ExpectSameRows(back, boq);
}

TEST(TableFile, CarriedBoqBlocksGetTheirSubHeaderOffsetsRight) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    auto io = TFileIO::CreateEmpty(path);
    TFBFXDataList boq;
    auto* row = boq.Row(boq.Add());
    row->DEQFList().Add();
    io->WriteTable(QStringLiteral("CSXM"), boq);
    TJBXXDataList jbxx;
    jbxx.Add();
    io->WriteTable(QStringLiteral("JBXX"), jbxx); // appended after CSXM: its block moves by 64 bytes
    const QByteArray b = ReadBytes(path);
    // The block's start is read from the directory, because the second entry has moved it from 92
    // to 156.
    const std::int64_t start = I64(b, 28 + 32);
    EXPECT_EQ(start, 28 + 128);
    const std::int64_t zmqf = start + 5536;
    // Copying the block unchanged would leave the old value here. The sub-header moved from 5628
    // to 5692, so the offset it holds must go from 5692 to 5756.
    EXPECT_EQ(I64(b, zmqf + 32), zmqf + 64);
    const std::int64_t dehl = zmqf + 64 + 864;
    EXPECT_EQ(I64(b, dehl + 32), dehl + 64);
}

TEST(TableFile, StaleSubHeaderOffsetsAreNotUsedForReading) {
    // As other programs leave them: the offsets of a block written at another place.
    TFBFXDataList boq;
    auto* row = boq.Row(boq.Add());
    Fill(*row, 3);
    Fill(*row->DEHLList().Items(row->DEHLList().Add()), 4);
    QByteArray block(reinterpret_cast<const char*>(row->Data()), 5536);
    // The offsets 999999 and 12 point past the file and into its header, while the lengths are
    // right. Reading works just when the rows are taken from right behind each sub-header.
    block += SubHeader("ZMQF", 999999, 0);
    block += SubHeader("DEHL", 12, 704);
    block += QByteArray(reinterpret_cast<const char*>(row->DEHLList().Items(0)->Data()), 704);
    ImageBuilder img;
    img.blocks.push_back({"JZGC", 1, block});
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    WriteBytes(path, img.Build());
    TFBFXDataList back;
    TFileIO(path).ReadTable(QStringLiteral("JZGC"), back);
    ExpectSameRows(back, boq);
}

TEST(TableFile, SaveAllEqualsOneWriteTablePerTable) {
    ScratchDir dir;
    // Start from a file that already holds some tables, in another order, one in an old format.
    ImageBuilder img;
    // RGYS and GCHZ are catalogue tables that saving replaces; XTRA is not in the catalogue and
    // has to survive. The files a.dat and b.dat start with the same bytes, so any difference at
    // the end comes from the way of saving.
    img.blocks.push_back({"RGYS", 0, QByteArray(640, 'r')});
    img.blocks.push_back({"GCHZ", 0, QByteArray(1144, 0)});
    img.blocks.push_back({"XTRA", 0, QByteArray("kept as it is")});
    for (const QString& name : {QStringLiteral("a.dat"), QStringLiteral("b.dat")})
        WriteBytes(dir.file(name), img.Build());
    WriteBytes(dir.file(QStringLiteral("c.dat")), QByteArray());
    // Makes sure that c.dat does not exist when the third database is opened on it.
    QFile::remove(dir.file(QStringLiteral("c.dat")));

    TRVDataBase a(dir.file(QStringLiteral("a.dat")));
    Populate(a);
    std::vector<std::tuple<int, int, QString>> calls;
    a.SaveAll([&](int i, int n, const QString& m) { calls.emplace_back(i, n, m); });

    TRVDataBase b(dir.file(QStringLiteral("b.dat")));
    for (const TableDef& t : Tables()) {
        // The rows are copied from the first database instead of filled again, because new GUIDs
        // would make the two files differ.
        b.List(t.id)->Assign(*a.List(t.id));
        if (t.isBoq()) // Assign takes only the main records; the sub-rows come along by hand
            for (int i = 0; i < a.List(t.id)->Count(); ++i) {
                b.Boq(t.id)->Row(i)->DEQFList().Assign(a.Boq(t.id)->Row(i)->DEQFList());
                b.Boq(t.id)->Row(i)->DEHLList().Assign(a.Boq(t.id)->Row(i)->DEHLList());
            }
        // Writes one table at a time in catalogue order. The result must match the single SaveAll
        // call byte for byte, including the directory order and the counter.
        b.File()->WriteTable(t.Code(), *b.List(t.id));
    }
    const QByteArray bytesA = ReadBytes(dir.file(QStringLiteral("a.dat")));
    EXPECT_EQ(bytesA, ReadBytes(dir.file(QStringLiteral("b.dat"))));
    // The counter goes on from the image's 7 and rises by one for each of the 24 tables, even
    // though SaveAll was called once.
    EXPECT_EQ(U32(bytesA, 20), 7u + 24u);
    // The 24 catalogue tables and XTRA; RGYS and GCHZ reuse the entries they had.
    EXPECT_EQ(U32(bytesA, 24), 25u);

    ASSERT_EQ(calls.size(), 24u);
    // Progress counts from 1, so the last call reports 24 of 24.
    EXPECT_EQ(calls.front(), std::make_tuple(1, 24, QStringLiteral("正在保存基本信息数据...")));
    EXPECT_EQ(std::get<2>(calls[19]), QStringLiteral("正在保存电电价数据..."));
    EXPECT_EQ(std::get<0>(calls.back()), 24);

    // From a new file, saving without a callback: the catalogue order and every row back.
    TRVDataBase c(dir.file(QStringLiteral("c.dat")));
    Populate(c, 3);
    c.SaveAll();
    const auto entries = c.File()->ReadHeader().entries;
    ASSERT_EQ(entries.size(), 24u);
    for (std::size_t i = 0; i < entries.size(); ++i)
        EXPECT_EQ(entries[i].name, QByteArray(Tables()[i].code));
    TRVDataBase again(dir.file(QStringLiteral("c.dat")));
    again.LoadAll();
    for (const TableDef& t : Tables()) {
        SCOPED_TRACE(t.code);
        ExpectSameRows(*again.List(t.id), *c.List(t.id));
    }
}

TEST(TableFile, WriteToAnotherNameCarriesTheRestAndLeavesTheSourceAlone) {
    ScratchDir dir;
    ImageBuilder img;
    img.blocks.push_back({"XTRA", 0, QByteArray("kept as it is")});
    const QString source = dir.file(QStringLiteral("source.dat")), target = dir.file(QStringLiteral("copy.dat"));
    WriteBytes(source, img.Build());
    {
        TRVDataBase db(source);
        Populate(db);
        db.SaveAll();
    }
    // Taken before anything writes to the target, to prove later that the source keeps its bytes.
    const QByteArray sourceBytes = ReadBytes(source);

    // The same bytes as copying the file and saving the copy, without touching the source.
    WriteBytes(target, sourceBytes);
    // The first way, working on a plain copy, produces the reference. The second way below makes
    // the same change but starts from the source.
    TRVDataBase viaCopy(target);
    viaCopy.LoadAll();
    const FieldDef& name = F(records::FBFX, "项目名称");
    viaCopy.List(TableId::JZGC)->Items(0)->SetText(name, QStringLiteral("改过的名称"));
    viaCopy.SaveAll();
    const QByteArray expected = ReadBytes(target);
    // The target must be gone, so that its later content can come from nothing but the second way.
    QFile::remove(target);

    TRVDataBase db(source);
    db.LoadAll();
    db.List(TableId::JZGC)->Items(0)->SetText(name, QStringLiteral("改过的名称"));
    // This has to come before saving, because it redirects the following write. Until then the
    // rows and the table to carry over come from the source.
    db.File()->WriteNextTo(target);
    db.SaveAll();
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    EXPECT_EQ(ReadBytes(target), expected);
    EXPECT_EQ(db.File()->FileName(), target);

    // From then on the copy is the file.
    db.List(TableId::GCHZ)->Clear();
    // No target is named here. The write must go to the copy because the earlier save made it the
    // database's file.
    db.SaveList(db.List(TableId::GCHZ));
    EXPECT_EQ(ReadBytes(source), sourceBytes);
    TRVDataBase back(target);
    back.LoadAll();
    EXPECT_EQ(back.List(TableId::GCHZ)->Count(), 0);
    ExpectSameRows(*back.List(TableId::JZGC), *db.List(TableId::JZGC));
}

TEST(TableFile, SaveListAndLoadListWorkOnOneTable) {
    ScratchDir dir;
    TRVDataBase db(dir.file(QStringLiteral("p.dat")));
    Populate(db);
    db.SaveList(db.List(TableId::SSLGX));
    TSSLGXDataList foreign; // not one of the database's lists: ignored
    db.SaveList(&foreign);
    const auto entries = db.File()->ReadHeader().entries;
    // A count of one does not prove that the foreign list was ignored, since writing it over SSLGX
    // would also leave one entry. The row comparison at the end does, as the foreign list has no
    // rows and the saved one has two.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, QByteArray("SSLGX"));
    TRVDataBase back(dir.file(QStringLiteral("p.dat")));
    back.LoadList(back.List(TableId::SSLGX));
    ExpectSameRows(*back.List(TableId::SSLGX), *db.List(TableId::SSLGX));
}

TEST(TableFile, ReadRowsLiveBesideNewOnesThroughEditsDeletesReloadsAndSaves) {
    // Rows read from the file keep their records in the list's arena, rows added later their own; both
    // must edit, go and be written alike, and a list read again must not show the records it had.
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("p.dat"));
    {
        TRVDataBase db(path);
        Populate(db, 40);
        db.SaveAll();
    }
    // A second database loaded from the same file takes the same edits and serves as the expected
    // state.
    TRVDataBase expected(path);
    expected.LoadAll();
    TRVDataBase db(path);
    db.LoadAll();
    for (TableId id : {TableId::JZGC, TableId::ZYCL}) {
        TDataList& list = *db.List(id);
        TDataList& want = *expected.List(id);
        list.Delete(3);
        want.Delete(3);
        // Both sides use seed 900 but receive different GUIDs, which is why row 5 is copied across
        // before the comparison.
        Fill(*list.Items(list.Insert(5)), 900);
        Fill(*want.Items(want.Insert(5)), 900);
        // After the delete and the insert, row 7 is again the row that was seventh in the file,
        // counting from 0. The copy therefore writes the same bytes over a record that lives in
        // the arena, up to its exact size.
        std::memcpy(want.Items(7)->Data(), list.Items(7)->Data(), static_cast<std::size_t>(list.Type().size));
        list.Items(0)->SetNumber(F(list.Type(), "数量"), 12.5);
        want.Items(0)->SetNumber(F(want.Type(), "数量"), 12.5);
        if (auto* boq = dynamic_cast<TFBFXDataItem*>(list.Items(1))) {
            // Row 1 was filled with two DEQF rows, so one read from the file stays beside the new
            // one, and the sub-list is mixed too.
            boq->DEQFList().Delete(0);
            Fill(*boq->DEQFList().Items(boq->DEQFList().Add()), 901);
            auto* wantBoq = static_cast<TFBFXDataItem*>(want.Items(1));
            wantBoq->DEQFList().Delete(0);
            Fill(*wantBoq->DEQFList().Items(wantBoq->DEQFList().Add()), 901);
            // Filled with a new GUID each: the same bytes on both sides.
            std::memcpy(wantBoq->DEQFList().Items(wantBoq->DEQFList().Count() - 1)->Data(),
                        boq->DEQFList().Items(boq->DEQFList().Count() - 1)->Data(), records::DEQF.size);
        }
        std::memcpy(want.Items(5)->Data(), list.Items(5)->Data(), static_cast<std::size_t>(list.Type().size));
        ExpectSameRows(list, want);
    }
    // The save writes lists that hold records from the arena and records with their own memory
    // side by side; reading them back must give the same rows.
    db.SaveAll();
    TRVDataBase back(path);
    back.LoadAll();
    for (const TableDef& t : Tables())
        ExpectSameRows(*back.List(t.id), *db.List(t.id));
    // Read again into the same lists: the rows of the file and nothing of before.
    db.List(TableId::JZGC)->Clear();
    db.LoadList(db.List(TableId::JZGC));
    ExpectSameRows(*db.List(TableId::JZGC), *back.List(TableId::JZGC));
}

TEST(RecordArena, RecordsAreZeroedAlignedApartAndGuardedUnderTheSanitizer) {
    TRecordArena arena;
    // The first four records come to 6409 bytes and stay below this reserve. The fifth, 3 << 20 or
    // 3145728 bytes, does not fit in it, so the arena has to grow while the earlier pointers stay
    // valid.
    arena.Reserve(10000);
    std::vector<std::pair<std::uint8_t*, std::size_t>> records;
    // Small and large records, one larger than any block so far, and records after it.
    for (std::size_t n : {std::size_t(1), std::size_t(8), std::size_t(864), std::size_t(5536), std::size_t(3) << 20,
                          std::size_t(17), std::size_t(704)}) {
        std::uint8_t* p = arena.Allocate(n);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << n;
        EXPECT_TRUE(std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; })) << n;
        // Each record is filled with its own number, starting at 1 so that it differs from fresh
        // zeros. The loop below runs after all allocations, so a record overlapped by a later one
        // shows the wrong number.
        std::memset(p, static_cast<int>(records.size() + 1), n);
        records.push_back({p, n});
    }
    for (std::size_t i = 0; i < records.size(); ++i) {
        const auto [p, n] = records[i];
        EXPECT_TRUE(std::all_of(p, p + n, [&](std::uint8_t b) { return b == i + 1; })) << "record " << i;
    }
#if defined(__SANITIZE_ADDRESS__)
    const auto [p, n] = records[2];
    // The 864-byte record is a multiple of 16, so the byte after it is not alignment padding
    // inside the same slot. The volatile read keeps the compiler from dropping the access.
    EXPECT_DEATH(static_cast<void>(*static_cast<volatile std::uint8_t*>(p + n)), "");
#endif
}

TEST(TableFile, OldFormatsAreUpgradedAndKeepTheirVersionUntilWritten) {
    // A JXTB row of version 0 and a GCHZ row of version 0, as an older program wrote them.
    QByteArray jxtb(976, 0);
    // The text field starts with its length at byte 20 and its characters at 21; this makes it the
    // three characters J01.
    jxtb[20] = 3;
    std::memcpy(jxtb.data() + 21, "J01", 3);
    const double first = 12.5;
    std::memcpy(jxtb.data() + 616, &first, 8);
    QByteArray gchz(1144, 0);
    gchz[20] = 1;
    gchz[21] = '1';
    ImageBuilder img;
    img.blocks.push_back({"JXTB", 0, jxtb});
    img.blocks.push_back({"GCHZ", 0, gchz + gchz});
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("old.dat"));
    WriteBytes(path, img.Build());

    TRVDataBase db(path);
    db.LoadAll();
    TDataItem* m = db.List(TableId::JXTB)->Items(0);
    EXPECT_EQ(m->Text(F(records::Construct, "序号")), QStringLiteral("J01"));
    EXPECT_EQ(m->Number(F(records::Construct, "一类费用")), 12.5);
    // Fields that the old row did not have come back as -1, not as 0, so they can be told from a
    // stored zero.
    EXPECT_EQ(m->Number(F(records::Construct, "折旧费")), -1.0);
    EXPECT_EQ(m->Integer(F(records::Construct, "标记")), -1);
    EXPECT_EQ(m->Number(F(records::Construct, "木柴费用")), -1.0);
    ASSERT_EQ(db.List(TableId::GCHZ)->Count(), 2);
    // The second row is checked because it is found correctly just when the reader steps by the
    // old row size of 1144 bytes.
    EXPECT_EQ(db.List(TableId::GCHZ)->Items(1)->Integer(F(records::OOUnit, "Level")), -1);

    db.SaveList(db.List(TableId::JXTB));
    auto entries = db.File()->ReadHeader().entries;
    // Saving JXTB writes it in the current form: version 2 and 1072 bytes instead of 976. GCHZ was
    // not saved, so its block is carried over and keeps version 0.
    EXPECT_EQ(entries[0].version, 2);
    EXPECT_EQ(entries[0].length, 1072);
    EXPECT_EQ(entries[1].version, 0);
    TRVDataBase again(path);
    again.LoadAll();
    ExpectSameRows(*again.List(TableId::JXTB), *db.List(TableId::JXTB));
    ExpectSameRows(*again.List(TableId::GCHZ), *db.List(TableId::GCHZ));
}

TEST(TableFile, DamagedFilesAreRefusedWithAMessageNamingTheTable) {
    auto header = [](std::uint16_t major, std::uint16_t minor) {
        ImageBuilder i;
        i.major = major;
        i.minor = minor;
        return i.Build();
    };
    // The image is taken by value, so the valid one stays intact for the next case. Eight bytes
    // are replaced, which is the width of an entry's offset and of its length.
    auto patched = [](QByteArray img, int off, std::int64_t v) {
        std::memcpy(img.data() + off, &v, 8);
        return img;
    };
    ImageBuilder good;
    good.blocks.push_back({"FDJ", 0, QByteArray(848, 0)});
    const QByteArray ok = good.Build();
    ImageBuilder newer;
    newer.blocks.push_back({"JXTB", 3, QByteArray(1072, 0)});
    ImageBuilder ragged;
    ragged.blocks.push_back({"FDJ", 0, QByteArray(848 + 10, 0)});
    ImageBuilder subOut; // a sub-header that claims more bytes than the block holds
    // The sub-header claims five rows, 4320 bytes, but 864 follow it.
    subOut.blocks.push_back({"JDGC", 1, QByteArray(5536, 0) + SubHeader("ZMQF", 0, 864 * 5) + QByteArray(864, 0)});
    ImageBuilder subNewer;
    subNewer.blocks.push_back({"JSGC", 1, QByteArray(5536, 0) + [] {
                                   QByteArray h = SubHeader("ZMQF", 0, 0);
                                   // Raises the version in the sub-header, which is stored at byte
                                   // 28 of the entry.
                                   h[28] = 4;
                                   return h;
                               }()});
    ImageBuilder twice; // one table listed twice
    twice.blocks.push_back({"PHBCL", 0, QByteArray(88, 0)});
    twice.blocks.push_back({"PHBCL", 0, QByteArray(88, 0)});
    QByteArray manyEntries = ok;
    // Sets the low byte of the entry count to 255. Such a directory would need 28 + 255 * 64 =
    // 16348 bytes, while the whole file has 940.
    manyEntries[24] = char(0xFF);

    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList mustContain;
    };
    // Each case damages one thing and lists fragments the message must contain. The patched
    // offsets 28 + 32 and 28 + 40 are the first entry's offset and length; a length of 849
    // oversteps the end of the file by a single byte.
    const Case cases[] = {
        {"identifier", QByteArray("\x05RDRVX") + QByteArray(22, 0), {QStringLiteral("文件标示不对！")}},
        {"too short", QByteArray("\x05RD"), {QStringLiteral("文件标示不对！")}},
        {"major", header(2, 0), {QStringLiteral("文件大版本号不对！")}},
        {"minor", header(1, 1), {QStringLiteral("文件小版本号不对！")}},
        {"truncated header", QByteArray("\x05RDRVB") + QByteArray(10, 0), {QStringLiteral("已损坏")}},
        {"directory too long", manyEntries, {QStringLiteral("文件目录")}},
        {"offset beyond the file", patched(ok, 28 + 32, 1 << 20), {QStringLiteral("FDJ"), QStringLiteral("风单价")}},
        {"length beyond the file", patched(ok, 28 + 40, 849), {QStringLiteral("FDJ"), QStringLiteral("超出")}},
        {"negative length", patched(ok, 28 + 40, -848), {QStringLiteral("FDJ")}},
        {"not whole records", ragged.Build(), {QStringLiteral("FDJ"), QStringLiteral("整数倍")}},
        {"newer table version", newer.Build(), {QStringLiteral("JXTB"), QStringLiteral("更高版本")}},
        {"sub-table beyond block", subOut.Build(), {QStringLiteral("JDGC"), QStringLiteral("子表")}},
        {"table listed twice", twice.Build(), {QStringLiteral("PHBCL"), QStringLiteral("两次")}},
        {"newer sub-table version", subNewer.Build(), {QStringLiteral("JSGC"), QStringLiteral("更高版本")}},
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.file(QString::fromLatin1(c.what) + QStringLiteral(".dat"));
        WriteBytes(path, c.bytes);
        TRVDataBase db(path);
        // This row must still be there after the refusal, so a reader that empties the list before
        // checking the block would fail.
        db.List(TableId::FDJ)->Add();
        try {
            db.LoadAll();
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            for (const QString& s : c.mustContain)
                EXPECT_TRUE(e.Message().contains(s)) << e.Message().toStdString();
        }
        // Nothing of a refused table reaches its list.
        EXPECT_EQ(db.List(TableId::FDJ)->Count(), 1);
        EXPECT_EQ(db.List(TableId::JDGC)->Count(), 0);
        // Writing into a damaged file is refused as well and leaves it as it was.
        EXPECT_THROW(db.SaveList(db.List(TableId::RGYS)), Error);
        EXPECT_EQ(ReadBytes(path), c.bytes);
    }
}

namespace {
// A list whose saving fails half-way, as a full disk would.
class FailingList : public TRGYSDataList {
public:
    void SaveToStream(TDirEntry& entry, ByteSink& out) const override {
        // The rows go out first and the error follows, so the writer fails with part of the new
        // content already written.
        TRGYSDataList::SaveToStream(entry, out);
        throw Error(QStringLiteral("磁盘已满"));
    }
};
} // namespace

TEST(TableFile, AFailedWriteLeavesTheOldFile) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    auto io = TFileIO::CreateEmpty(path);
    TJBXXDataList jbxx;
    jbxx.Add();
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    const QByteArray before = ReadBytes(path);
    FailingList bad;
    bad.Add();
    EXPECT_THROW(io->WriteTable(QStringLiteral("RGYS"), bad), Error);
    EXPECT_EQ(ReadBytes(path), before);
    // The folder must hold just the old file, so a failed write may leave no temporary one behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("t.dat")});
}

TEST(TableFile, AWriteCanDeflateTheFileAsItGoes) {
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    auto io = TFileIO::CreateEmpty(path);
    TJBXXDataList jbxx;
    for (int i = 0; i < 300; ++i)
        jbxx.Add();
    // Has to be set before the write, since the deflated form is made while the file is being
    // written.
    io->SetDeflateOnWrite(true);
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    const TDeflatedEntry e = io->TakeDeflatedForm();
    ASSERT_TRUE(e.deflated);
    const QByteArray bytes = ReadBytes(path);
    // The size in the form is that of the unpacked content, so it must equal the size of the file
    // on disk.
    EXPECT_EQ(e.deflated->size, std::uint64_t(bytes.size()));
    // The form is handed out for this path as long as the file is the one it was made from; after
    // the later writes the same call gives null.
    EXPECT_EQ(e.For(path), e.deflated);
    // Packed with the form, the file comes out as it is.
    const QString archive = dir.file(QStringLiteral("p.RD"));
    WriteZipContainer(archive, {{path, QStringLiteral("t.dat"), e}});
    EXPECT_EQ(ReadZipEntry(archive, QStringLiteral("t.dat"), {}, 1 << 30), bytes);
    // Handed over once; a write without it, or turning it off, leaves none.
    EXPECT_FALSE(io->TakeDeflatedForm().deflated);
    // This write happens with deflating still on, so there is a form to drop when it is turned off
    // in the next line.
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    io->SetDeflateOnWrite(false);
    EXPECT_FALSE(io->TakeDeflatedForm().deflated);
    io->WriteTable(QStringLiteral("JBXX"), jbxx);
    EXPECT_FALSE(io->TakeDeflatedForm().deflated);
    EXPECT_EQ(e.For(path), nullptr); // the file was written again since
}

TEST(TableFile, EmptyBlocksMayNameAnyOffset) {
    // Other programs leave the offset of an empty block as it happens to be.
    ImageBuilder img;
    img.blocks.push_back({"FDJ", 0, QByteArray(848, 0)});
    img.blocks.push_back({"ZZZZ", 0, QByteArray()});
    img.blocks.push_back({"SDJ", 0, QByteArray()});
    QByteArray bytes = img.Build();
    // A value this large is far outside any file, yet it must not matter, because the block it
    // belongs to has no bytes to read.
    const std::int64_t far = std::int64_t(1) << 62;
    std::memcpy(bytes.data() + 28 + 64 + 32, &far, 8);
    const std::int64_t beyond = bytes.size() + 100;
    // The third entry starts at 28 + 128, and its offset now lies 100 bytes past the end of the
    // file.
    std::memcpy(bytes.data() + 28 + 128 + 32, &beyond, 8);
    ScratchDir dir;
    const QString path = dir.file(QStringLiteral("t.dat"));
    WriteBytes(path, bytes);
    TRVDataBase db(path);
    db.LoadAll();
    EXPECT_EQ(db.List(TableId::FDJ)->Count(), 1);
    EXPECT_EQ(db.List(TableId::SDJ)->Count(), 0);
    db.SaveAll();
    TRVDataBase back(path);
    back.LoadAll();
    EXPECT_EQ(back.List(TableId::FDJ)->Count(), 1);
    // The 24 catalogue tables and ZZZZ, which is carried along although it is empty and unknown.
    EXPECT_EQ(back.File()->ReadHeader().entries.size(), 25u);
}

TEST(TableFile, InputsTheFuzzerFoundStaySound) {
    const QDir dir(ruvo::test::DataFile(QStringLiteral("fuzz-regressions")));
    const QStringList names = dir.entryList({QStringLiteral("table_file*")}, QDir::Files);
    // Without this check a missing or empty folder would let the loop run zero times and the test
    // pass.
    ASSERT_FALSE(names.isEmpty()) << "no input in " << dir.path().toStdString();
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ScratchDir scratch;
        const QString path = scratch.file(QStringLiteral("t.dat"));
        // Works on a copy, because saving would otherwise overwrite the stored input.
        WriteBytes(path, ReadBytes(dir.filePath(name)));
        // Two outcomes count as good: the file is refused with an Error, or it loads, saves and
        // reads back with the same rows. Other exceptions are not caught and fail the test.
        try {
            TRVDataBase db(path);
            db.LoadAll();
            db.SaveAll();
            TRVDataBase back(path);
            back.LoadAll();
            for (const TableDef& t : Tables())
                ExpectSameRows(*back.List(t.id), *db.List(t.id));
        } catch (const Error&) {
            // refused with a message: as good as loading
        }
    }
}
