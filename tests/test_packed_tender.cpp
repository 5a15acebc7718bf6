// Packed tender containers and the unpacking of their bodies, with archives made by the real 7z,
// zip and Python tools.

#include "error.h"
#include "gbk_codec.h"
#include "packed_tender.h"
#include "support.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtEndian>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The ASSERT macros need a void function and leave only this helper. After a failed tool the test
// is marked as failed but its body goes on, so later checks may fail as a consequence.
void RunTool(const QString& program, const QStringList& args, const QString& workDir = {}) {
    const ruvo::test::ProcessRun p = ruvo::test::RunProcess(program, args, {.workDir = workDir, .timeoutMs = 60000});
    ASSERT_TRUE(p.finished) << program.toStdString();
    ASSERT_EQ(p.code, 0) << program.toStdString() << ": " << p.err.toStdString() << p.out.toStdString();
}

// Runs a Python snippet that writes a crafted archive to sys.argv[1].
void Python(const QString& code, const QString& out) {
    // With -c the interpreter sets sys.argv[0] to "-c", so the output path arrives as sys.argv[1].
    RunTool(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), code, out});
}

// A small tree of files, Chinese names and a sub-folder included.
void MakeTree(const QString& root) {
    // The tree covers the awkward cases for an archiver: a name with Chinese characters, one with
    // a blank inside a sub-folder, a longer file of 5003 bytes and one with no bytes.
    WriteBytes(root + QStringLiteral("/Configuration.xml"), "<Configuration version=\"1\"/>");
    WriteBytes(root + QStringLiteral("/工程.RD"), QByteArray(5000, 'x') + "end");
    WriteBytes(root + QStringLiteral("/附件/说明 1.txt"), "说明");
    WriteBytes(root + QStringLiteral("/empty.bin"), QByteArray());
}

// Maps relative paths to contents, so two trees under different roots can be compared with one ==.
// Folders appear only through the files in them, and an empty folder goes unnoticed.
QMap<QString, QByteArray> Tree(const QString& root) {
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files.insert(QDir(root).relativeFilePath(p), ReadBytes(p));
    }
    return files;
}

// zip runs inside the source folder and is given ".", which keeps the entry names relative to it.
// The archive is written beside that folder, so it cannot pack itself.
QString ZipOf(const ScratchDir& dir, const QString& name = QStringLiteral("body.zip")) {
    const QString src = dir.file(QStringLiteral("src"));
    MakeTree(src);
    const QString out = dir.file(name);
    RunTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), out, QStringLiteral(".")}, src);
    return out;
}

// Rewrites the stored CRC so that the container is valid again after a deliberate change.
void FixCrc(const QString& path) {
    // The last four bytes hold the CRC of everything before them in little-endian order. Without
    // this step a changed header would already fail the CRC test, and the check a test aims at
    // would never be reached. The file must have at least four bytes.
    QByteArray b = ReadBytes(path);
    qToLittleEndian<quint32>(Crc32(QByteArrayView(b).first(b.size() - 4)), b.data() + b.size() - 4);
    WriteBytes(path, b);
}

} // namespace

TEST(Crc32, KnownVectorAndPieces) {
    // This is the published check value of the common CRC-32 for these nine digits.
    EXPECT_EQ(Crc32(QByteArrayView("123456789")), 0xCBF43926u);
    EXPECT_EQ(Crc32(QByteArrayView("")), 0u);
    // The second argument carries the result of the preceding piece. "12345" followed by "6789"
    // must give the same value as the nine digits in one go, so a large file can be summed in
    // blocks.
    EXPECT_EQ(Crc32(QByteArrayView("6789"), Crc32(QByteArrayView("12345"))), 0xCBF43926u);
}

TEST(PackedTender, EveryVersionRoundTrips) {
    struct Case {
        int version;
        int headerSize;
        int rangesAt;
    };
    // Positions count from the end of the nine-byte magic. For version 2 the ranges start at byte
    // 9 + 47 = 56 and the body at 9 + 112 = 121; for version 1 the body starts at 101. Versions 0
    // and 7 share one layout, with the ranges at 49 and the body at 96.
    for (const Case c : {Case{1, 92, 47}, Case{2, 112, 47}, Case{0, 87, 40}, Case{7, 87, 40}}) {
        SCOPED_TRACE(c.version);
        ScratchDir dir;
        const QString body = ZipOf(dir);
        const QString packed = dir.file(QStringLiteral("t.招标文件"));
        MakePackedTender(body, packed, c.version, QStringLiteral("第二段"), QStringLiteral("third"));
        // Both files are read before the extraction further down, which overwrites the container.
        const QByteArray bytes = ReadBytes(packed);
        const QByteArray bodyBytes = ReadBytes(body);

        // The layout as a foreign reader sees it.
        ASSERT_TRUE(bytes.startsWith("%RDS-4.0%"));
        EXPECT_EQ(qFromLittleEndian<quint16>(bytes.constData() + 9), c.version);
        // The first pair of 64-bit numbers here is the offset and length of the body. The offset
        // counts from the start of the file and so includes the magic.
        const char* ranges = bytes.constData() + 9 + c.rangesAt;
        EXPECT_EQ(qFromLittleEndian<qint64>(ranges), 9 + c.headerSize);
        EXPECT_EQ(qFromLittleEndian<qint64>(ranges + 8), bodyBytes.size());
        EXPECT_EQ(bytes.mid(9 + c.headerSize, bodyBytes.size()), bodyBytes);
        EXPECT_EQ(qFromLittleEndian<quint32>(bytes.constData() + bytes.size() - 4),
                  Crc32(QByteArrayView(bytes).first(bytes.size() - 4)));

        const auto h = ReadPackedTenderHeader(packed);
        ASSERT_TRUE(h);
        EXPECT_EQ(h->version, c.version);
        // The texts are stored as GBK, where these three characters take six bytes instead of the
        // nine of UTF-8. The offsets from the header are absolute as well, since they are applied
        // to the whole file.
        EXPECT_EQ(bytes.mid(h->text2.offset, h->text2.length), gbk::Encode(u"第二段"));
        EXPECT_EQ(bytes.mid(h->text3.offset, h->text3.length), "third");
        EXPECT_TRUE(IsPackedTender(packed));

        // Extraction works in place: the container's path afterwards holds the bare body, and no
        // temporary file stays behind.
        ASSERT_TRUE(ExtractPackedBody(packed));
        EXPECT_EQ(ReadBytes(packed), bodyBytes);
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
    }
}

TEST(PackedTender, DamageMakesItNoContainer) {
    ScratchDir dir;
    const QString body = ZipOf(dir);
    const QString packed = dir.file(QStringLiteral("t.招标文件"));
    MakePackedTender(body, packed);
    // Each case starts from this intact copy, so exactly one kind of damage is present at a time.
    const QByteArray good = ReadBytes(packed);
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // The first two cases break the match between CRC and content from either side. Index 200 lies
    // behind even the longest header, which ends at 121. Cutting one byte moves the place where
    // the CRC is read. The last case is 12 bytes long: it begins correctly but is too short to
    // hold a header.
    const Case cases[] = {
        {"stored CRC", [](QByteArray& b) { b[b.size() - 1] = char(b[b.size() - 1] ^ 1); }},
        {"body byte", [](QByteArray& b) { b[200] = char(b[200] ^ 0x40); }},
        {"magic", [](QByteArray& b) { b[1] = 'X'; }},
        {"truncated", [](QByteArray& b) { b.chop(1); }},
        {"only the magic", [](QByteArray& b) { b = "%RDS-4.0%abc"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray b = good;
        c.change(b);
        WriteBytes(packed, b);
        EXPECT_FALSE(IsPackedTender(packed));
    }
    // A path that does not exist gives a plain false.
    EXPECT_FALSE(IsPackedTender(dir.file(QStringLiteral("missing"))));
}

TEST(PackedTender, BodyRangeOutsideTheFileIsRefused) {
    ScratchDir dir;
    const QString body = ZipOf(dir);
    const QString packed = dir.file(QStringLiteral("t.招标文件"));
    // Version 2 is fixed here because the offsets patched below, 9 + 47 for the body's start and 9
    // + 55 for its length, belong to its layout.
    MakePackedTender(body, packed, 2);
    const QByteArray good = ReadBytes(packed);
    const qint64 size = good.size();
    struct Case {
        qint64 offset, length;
    };
    // The body really starts at 121. The cases are a negative offset, a negative length, a start
    // behind the end with nothing to read, and a range running 121 bytes too far. In the last two,
    // offset plus length exceeds 64 bits: 8 + INT64_MAX has no valid signed result, so the limits
    // must be compared without forming that sum.
    for (const Case c : {Case{-1, 10}, Case{121, -5}, Case{size + 1, 0}, Case{121, size}, Case{INT64_MAX, INT64_MAX},
                         Case{8, INT64_MAX}}) {
        SCOPED_TRACE(testing::Message() << c.offset << "+" << c.length);
        QByteArray b = good;
        qToLittleEndian<qint64>(c.offset, b.data() + 9 + 47);
        qToLittleEndian<qint64>(c.length, b.data() + 9 + 55);
        WriteBytes(packed, b);
        // With the CRC repaired the file counts as a packed tender again, as the next check
        // confirms. Only the range test is left to refuse it.
        FixCrc(packed);
        const QByteArray before = ReadBytes(packed);
        EXPECT_TRUE(IsPackedTender(packed));
        EXPECT_FALSE(ExtractPackedBody(packed));
        // Since extraction overwrites its input, a refusal has to come before the first change to
        // the file.
        EXPECT_EQ(ReadBytes(packed), before);
    }
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.tmp")}, QDir::Files), QStringList());
}

TEST(PackedTender, LargeBodyIsCopiedWhole) {
    ScratchDir dir;
    // 21 << 20 is 22020096 bytes. The content is no archive, which shows that packing and
    // extracting treat the body as plain bytes.
    QByteArray big(21 << 20, '\0');
    // The low eight bits of (i * 7919) >> 5 vary along the file: i = 1 gives 247, and i = 2 gives
    // 494, stored as 238. A stretch left as zeros would therefore show. The index is a qsizetype
    // because the products grow far beyond 32 bits on a 64-bit build.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 5);
    WriteBytes(dir.file(QStringLiteral("big.bin")), big);
    const QString packed = dir.file(QStringLiteral("big.招标文件"));
    MakePackedTender(dir.file(QStringLiteral("big.bin")), packed, 1);
    ASSERT_TRUE(IsPackedTender(packed));
    ASSERT_TRUE(ExtractPackedBody(packed));
    EXPECT_EQ(ReadBytes(packed), big);
}

TEST(UnzipWithZip7, RealSevenZipAndZipArchives) {
    for (const QString& format : {QStringLiteral("7z"), QStringLiteral("zip")}) {
        SCOPED_TRACE(format.toStdString());
        ScratchDir dir;
        const QString src = dir.file(QStringLiteral("src"));
        MakeTree(src);
        const QString archive = dir.file(QStringLiteral("body.") + format);
        // Both tools run inside the source folder on ".", so the two archives should unpack to the
        // same tree.
        if (format == u"7z")
            RunTool(QStringLiteral("7z"), {QStringLiteral("a"), QStringLiteral("-bd"), archive, QStringLiteral(".")}, src);
        else
            RunTool(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), archive, QStringLiteral(".")}, src);
        // The paths come padded, as the dialog of the program may hand them over.
        const QString dest = dir.file(QStringLiteral("out"));
        // Without trimming, the blanks would become part of the paths: the archive would not be
        // found, or the files would land in a folder whose name ends in a blank.
        ASSERT_TRUE(UnzipWithZip7(QStringLiteral("  ") + archive + QStringLiteral(" "), dest + QStringLiteral(" ")));
        EXPECT_EQ(Tree(dest), Tree(src));
    }
}

TEST(UnzipWithZip7, NotAnArchive) {
    ScratchDir dir;
    WriteBytes(dir.file(QStringLiteral("x.bin")), "this is no archive at all, only text");
    QString why;
    // UnpackOtherArchive hands back a reason, while UnzipWithZip7 reports success or failure only.
    // The empty braces stand for the default limits.
    EXPECT_FALSE(UnpackOtherArchive(dir.file(QStringLiteral("x.bin")), dir.file(QStringLiteral("out")), {}, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_FALSE(UnzipWithZip7(dir.file(QStringLiteral("missing.zip")), dir.file(QStringLiteral("out"))));
}

// Names as Chinese Windows writes them: GBK bytes without the UTF-8 flag. Info-ZIP makes the archive
// with an ASCII name of the same length, which is then replaced by the GBK bytes in both headers.
TEST(UnzipWithZip7, GbkAndUtf8Names) {
    ScratchDir dir;
    const QByteArray gbkName = gbk::Encode(u"项目信息.xml");
    const QByteArray placeholder = QByteArray(gbkName.size() - 4, 'A') + ".xml";
    WriteBytes(dir.file(QStringLiteral("src/") + QString::fromLatin1(placeholder)), "<x/>");
    const QString gbkZip = dir.file(QStringLiteral("gbk.zip"));
    RunTool(QStringLiteral("zip"), {QStringLiteral("-q"), QStringLiteral("-X"), gbkZip, QString::fromLatin1(placeholder)},
        dir.file(QStringLiteral("src")));
    QByteArray z = ReadBytes(gbkZip);
    // The name must occur exactly twice, once in the local header and once in the central
    // directory. The CRC in a zip covers the file data and not the name, so it still fits after
    // the replacement.
    ASSERT_EQ(z.count(placeholder), 2);
    z.replace(placeholder, gbkName);
    WriteBytes(gbkZip, z);

    const QString utf8Zip = dir.file(QStringLiteral("utf8.zip"));
    // Python's zipfile sets the UTF-8 flag for a name that is not plain ASCII, which makes this
    // archive the counterpart to the GBK one.
    Python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z: z.writestr('招标/清单.txt', 'ok')\n"),
           utf8Zip);

    const QString dest = dir.file(QStringLiteral("out"));
    // Both archives go into the same folder, and the files are checked only after the second.
    // Unpacking thus must also leave files of an earlier run in place.
    ASSERT_TRUE(UnzipWithZip7(gbkZip, dest));
    ASSERT_TRUE(UnzipWithZip7(utf8Zip, dest));
    EXPECT_EQ(ReadBytes(dest + QStringLiteral("/项目信息.xml")), "<x/>");
    EXPECT_EQ(ReadBytes(dest + QStringLiteral("/招标/清单.txt")), "ok");
}

TEST(UnzipWithZip7, EntriesLeavingTheFolderAreRefused) {
    struct Case {
        const char* what;
        const char* python; // writes the archive to sys.argv[1]
    };
    // The paths leave the folder in different ways. With backslashes, a\..\..\evil.txt enters one
    // folder and climbs two, ending beside the destination. The tar cases do it with links: a link
    // to ".." followed by a file below it would write into the parent. In the last case the link
    // stays inside the folder, yet writing through it is refused too.
    const Case cases[] = {
        {"dot-dot", "import sys, zipfile\n"
                    "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                    "  z.writestr('ok.txt', 'fine')\n"
                    "  z.writestr('../evil.txt', 'bad')\n"},
        {"dot-dot in the middle, backslashes", "import sys, zipfile\n"
                                               "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                                               "  z.writestr(zipfile.ZipInfo('a\\\\..\\\\..\\\\evil.txt'), 'bad')\n"},
        {"absolute", "import sys, zipfile\n"
                     "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                     "  z.writestr(zipfile.ZipInfo('/tmp/evil.txt'), 'bad')\n"},
        {"drive letter", "import sys, zipfile\n"
                         "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                         "  z.writestr(zipfile.ZipInfo('C:/evil.txt'), 'bad')\n"},
        {"symlink out", "import sys, tarfile, io\n"
                        "with tarfile.open(sys.argv[1], 'w') as t:\n"
                        "  i = tarfile.TarInfo('link'); i.type = tarfile.SYMTYPE; i.linkname = '..'; t.addfile(i)\n"
                        "  i = tarfile.TarInfo('link/evil.txt'); i.size = 3; t.addfile(i, io.BytesIO(b'bad'))\n"},
        {"absolute symlink", "import sys, tarfile\n"
                             "with tarfile.open(sys.argv[1], 'w') as t:\n"
                             "  i = tarfile.TarInfo('etc'); i.type = tarfile.SYMTYPE; i.linkname = '/etc'; t.addfile(i)\n"},
        {"hard link out", "import sys, tarfile\n"
                          "with tarfile.open(sys.argv[1], 'w') as t:\n"
                          "  i = tarfile.TarInfo('h'); i.type = tarfile.LNKTYPE; i.linkname = '../outside.txt'; "
                          "t.addfile(i)\n"},
        {"write through an inner link", "import sys, tarfile, io\n"
                                        "with tarfile.open(sys.argv[1], 'w') as t:\n"
                                        "  i = tarfile.TarInfo('sub'); i.type = tarfile.DIRTYPE; t.addfile(i)\n"
                                        "  i = tarfile.TarInfo('l'); i.type = tarfile.SYMTYPE; i.linkname = 'sub'; "
                                        "t.addfile(i)\n"
                                        "  i = tarfile.TarInfo('l/x.txt'); i.size = 3; t.addfile(i, io.BytesIO(b'bad'))\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        WriteBytes(dir.file(QStringLiteral("outside.txt")), "keep");
        const QString archive = dir.file(QStringLiteral("a.bin"));
        Python(QString::fromUtf8(c.python), archive);
        // The destination lies two levels down, so an entry that climbs one level ends up in
        // "deep". That is still inside the scratch folder, where the listing below finds it.
        const QString dest = dir.file(QStringLiteral("deep/out"));
        QString why;
        EXPECT_FALSE(UnpackOtherArchive(archive, dest, {}, &why));
        EXPECT_FALSE(why.isEmpty());
        // Nothing beside the destination but what was there.
        QStringList outside;
        // The System flag includes broken links in the listing, and the iterator does not follow
        // links to folders unless told to. An escaped link would therefore appear as an entry of
        // its own.
        QDirIterator it(dir.path(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString p = QDir(dir.path()).relativeFilePath(it.next());
            // What remains below the destination is not judged here; the list collects only what
            // lies outside it.
            if (!p.startsWith(QStringLiteral("deep/out/")))
                outside << p;
        }
        // The iterator promises no order, so the names are sorted before the comparison.
        outside.sort();
        EXPECT_EQ(outside, (QStringList{QStringLiteral("a.bin"), QStringLiteral("deep"), QStringLiteral("deep/out"),
                                        QStringLiteral("outside.txt")}));
        EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("outside.txt"))), "keep");
        // The entry with the absolute path would land outside the scratch folder, where the
        // listing cannot see it, so that place is checked separately.
        EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
    }
}

// A link left in the destination by an earlier run must not carry new files out of it.
TEST(UnzipWithZip7, ExistingLinkInTheDestinationIsNotFollowed) {
    ScratchDir dir;
    QDir().mkpath(dir.file(QStringLiteral("elsewhere")));
    QDir().mkpath(dir.file(QStringLiteral("out")));
    // The first link leads to an existing folder, and the second to a file that does not exist.
    // Writing through the second would create target.txt in "elsewhere".
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere")), dir.file(QStringLiteral("out/sub"))));
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("elsewhere/target.txt")), dir.file(QStringLiteral("out/f.txt"))));
    const QString archive = dir.file(QStringLiteral("a.zip"));
    // The order counts: f.txt comes first, so it is already written when sub/evil.txt makes the
    // unpack fail. That is how the clean-up is put to the test.
    Python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
                          "  z.writestr('f.txt', 'new')\n"
                          "  z.writestr('sub/evil.txt', 'bad')\n"),
           archive);
    EXPECT_FALSE(UnzipWithZip7(archive, dir.file(QStringLiteral("out"))));
    EXPECT_EQ(QDir(dir.file(QStringLiteral("elsewhere"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList());
    // The link named like an entry was replaced by the entry, not written through; and as the unpack
    // failed, what it wrote is gone again.
    EXPECT_FALSE(QFileInfo(dir.file(QStringLiteral("out/f.txt"))).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("out/f.txt"))));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("elsewhere/target.txt"))));
}

TEST(UnzipWithZip7, LimitsBoundEntriesAndSize) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("a.zip"));
    // 10 entries of 1 MiB zeros: a few KiB packed.
    Python(QStringLiteral("import sys, zipfile\n"
                          "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED) as z:\n"
                          "  for i in range(10): z.writestr('f%d' % i, b'\\0' * (1 << 20))\n"),
           archive);
    QString why;
    // The size limit counts unpacked bytes, as the archive itself is far below 5 MiB. Five files
    // of 1 MiB just fit, so the limit is passed with the sixth.
    EXPECT_FALSE(UnpackOtherArchive(archive, dir.file(QStringLiteral("a")), {std::int64_t(5) << 20, 100}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("上限 5 MB"))) << why.toStdString();
    // The files written before the limit was reached are removed again, so a refused archive
    // leaves the folder empty.
    EXPECT_EQ(QDir(dir.file(QStringLiteral("a"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    // The size limit of 1 GiB is far away here; nine allowed entries against ten in the archive
    // are the reason for the refusal.
    EXPECT_FALSE(UnpackOtherArchive(archive, dir.file(QStringLiteral("b")), {std::int64_t(1) << 30, 9}, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("条目"))) << why.toStdString();
    // Both limits are met exactly, with 10 MiB and 10 entries. Reaching a limit is allowed, and
    // only going beyond it fails.
    EXPECT_TRUE(UnpackOtherArchive(archive, dir.file(QStringLiteral("c")), {std::int64_t(10) << 20, 10}, &why));
}

TEST(ZipFolder, RealUnzipReadsItAndExtraEntriesReplaceFiles) {
    ScratchDir dir;
    const QString src = dir.file(QStringLiteral("src"));
    MakeTree(src);
    const QString out = dir.file(QStringLiteral("body.zip"));
    // The first additional entry has the name of a file in the folder and must take its place; the
    // second has no counterpart on disk and is added.
    ZipFolder(src, out, {{QStringLiteral("Configuration.xml"), "<generated/>"}, {QStringLiteral("新.txt"), "n"}});
    // unzip -t reads the entries and checks their CRC without writing files. A complaint makes it
    // exit with a code other than 0, which RunTool reports.
    RunTool(QStringLiteral("unzip"), {QStringLiteral("-t"), QStringLiteral("-q"), out});
    QMap<QString, QByteArray> expected = Tree(src);
    expected[QStringLiteral("Configuration.xml")] = "<generated/>";
    expected[QStringLiteral("新.txt")] = "n";
    // Python reads the names as UTF-8 only when the flag says so.
    Python(QStringLiteral("import sys, zipfile\n"
                          "open(sys.argv[1] + '.txt', 'w', encoding='utf-8').write('\\n'.join(sorted("
                          "zipfile.ZipFile(sys.argv[1]).namelist())))\n"),
           out);
    EXPECT_EQ(QString::fromUtf8(ReadBytes(out + QStringLiteral(".txt"))), QStringList(expected.keys()).join(u'\n'));
    ASSERT_TRUE(UnzipWithZip7(out, dir.file(QStringLiteral("back"))));
    // The tree read back must hold the generated Configuration.xml and not the one from the
    // folder, and the file without bytes must be there as well.
    EXPECT_EQ(Tree(dir.file(QStringLiteral("back"))), expected);
}
