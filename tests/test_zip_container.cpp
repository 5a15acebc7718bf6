// The zip container against real peers (unzip, Python's zipfile, zip) and against hostile archives.

#include "block_deflate.h"
#include "error.h"
#include "support.h"
#include "zip_container.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <utime.h>
#include <zlib.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// What a finished child process leaves behind: its exit code and its output as text, which the
// tests mostly stream into a failure message.
struct ProcResult {
    int code;
    QString out;
};

ProcResult Exec(const QString& program, const QStringList& args, const QString& workdir = {}) {
    // A program that fails to finish is recorded with a non-fatal EXPECT, so the test runs on;
    // callers still have to check the code before relying on any files the program was meant to
    // make.
    const ruvo::test::ProcessRun p = ruvo::test::RunProcess(program, args, {.workDir = workdir});
    EXPECT_TRUE(p.finished) << program.toStdString();
    return {p.code, p.text()};
}

// With `-c`, Python sets sys.argv[0] to "-c", so the first item of `args` reaches the script as
// sys.argv[1].
ProcResult Python(const QString& script, const QStringList& args = {}) {
    return Exec(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + args);
}

// Bytes that look like a mix of text and binary streams; the same every run.
QByteArray Content(int size, unsigned seed) {
    // The C++ standard fixes the sequence mt19937 gives for a seed, so equal seeds yield equal
    // bytes on any platform. Each round draws either one repeated text line, which compresses
    // well, or 64 random bytes, which do not.
    std::mt19937 rng(seed);
    QByteArray b;
    b.reserve(size);
    while (b.size() < size) {
        if (rng() % 2)
            b += QByteArrayLiteral("水利工程 土方开挖 BT /F1 12 Tf (text) Tj ET\n");
        else
            for (int i = 0; i < 64; ++i)
                b += char(rng() & 0xFF);
    }
    // The loop overshoots by part of a text line or random run, and the cut brings the result to
    // exactly `size` bytes. It may fall inside a UTF-8 character, which does no harm since the
    // result is compared as bytes.
    b.truncate(size);
    return b;
}

// Relative path -> bytes of every file below `root`.
QMap<QString, QByteArray> Tree(const QString& root) {
    // Folders are not recorded, so two trees differing only in empty folders compare equal;
    // Listing is the one to use when folders matter.
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        files[QDir(root).relativeFilePath(p)] = ReadBytes(p);
    }
    return files;
}

// Everything below `root`, folders included, relative.
QStringList Listing(const QString& root) {
    QStringList all;
    // Hidden brings in dot-named leftovers such as scratch folders, and System brings in broken
    // links on Unix. Without them a before-and-after comparison could miss something that was left
    // behind.
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        all << QDir(root).relativeFilePath(it.next());
    // QDirIterator promises no order, so two listings of the same folder are comparable only once
    // sorted.
    all.sort();
    return all;
}

// Covers a small text, a large mixed file, a file in a subfolder and an empty one, with ASCII and
// Chinese names. QMap keeps its keys sorted, so the order is ATemp.xml, empty.txt, 单项工程一.dat,
// 附件/施工组织设计.doc; tests that compare entry order or byte offsets depend on it.
const QMap<QString, QByteArray> kSample = {
    {QStringLiteral("ATemp.xml"), QByteArrayLiteral("<?xml version=\"1.0\"?><bus prjtype=\"sl\"/>")},
    {QStringLiteral("单项工程一.dat"), Content(300000, 1)},
    {QStringLiteral("附件/施工组织设计.doc"), Content(5000, 2)},
    {QStringLiteral("empty.txt"), QByteArray()},
};

// The sample with a file large enough to be deflated in blocks on several threads (not a whole number
// of blocks).
const QMap<QString, QByteArray>& WithLargeFile() {
    // Built once, on the first call, and shared after that. Measured in blocks of 512 KiB, the
    // size the BlockDeflate cases below are built around, 2300123 bytes make four full blocks and
    // a last one of 202971 bytes.
    static const QMap<QString, QByteArray> files = [] {
        QMap<QString, QByteArray> f = kSample;
        f.insert(QStringLiteral("ZB.xml"), Content(2300123, 3));
        return f;
    }();
    return files;
}

// Lays the sample out under `root` and returns it as archive sources.
QList<TZipSource> LayOut(const QString& root, const QMap<QString, QByteArray>& files = kSample) {
    // The sources come out in the map's key order, and each pairs a file's full path on disk with
    // its relative key as the entry name. That is why archive listings can be compared directly
    // with keys().
    QList<TZipSource> sources;
    for (auto it = files.begin(); it != files.end(); ++it) {
        WriteBytes(root + QLatin1Char('/') + it.key(), it.value());
        sources.push_back({root + QLatin1Char('/') + it.key(), it.key()});
    }
    return sources;
}

QString StandardCopy(const QString& archive, const QString& copy) {
    // QFile::copy refuses to overwrite, so an earlier copy has to go first. The signatures are
    // then converted in place on the copy, which leaves the program's own archive as it was.
    QFile::remove(copy);
    EXPECT_TRUE(QFile::copy(archive, copy));
    ConvertZipSignatures(copy, TZipSignatures::Program, TZipSignatures::Standard);
    return copy;
}

// Turns the outcome of a call into text that a test can search. When nothing is thrown, the
// fallback holds none of the expected Chinese fragments, so a check on the message fails as it
// should. Exceptions other than Error pass through and fail the test.
QString Message(const std::function<void()>& fn) {
    try {
        fn();
    } catch (const Error& e) {
        return e.Message();
    }
    return QStringLiteral("(no error)");
}

} // namespace

TEST(ZipContainer, RoundTripWithChineseNamesAndPassword) {
    // An empty password means an unencrypted archive, so the same checks run over both forms.
    for (const QString& password : {QString(), QStringLiteral("qz7391")}) {
        SCOPED_TRACE(password.toStdString());
        ScratchDir dir;
        const QString archive = dir.file(QStringLiteral("工程.RD"));
        QList<int> percents;
        WriteZipContainer(archive, LayOut(dir.file(QStringLiteral("src")), WithLargeFile()), {password, [&](int p) { percents << p; }});
        ASSERT_FALSE(percents.isEmpty());
        EXPECT_EQ(percents.back(), 100);
        // is_sorted accepts repeated values: progress may stand still but must not go back.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));

        const QByteArray bytes = ReadBytes(archive);
        EXPECT_TRUE(bytes.startsWith(QByteArray(kZipLocalSignature, 4)));
        // The end record of a zip is 22 bytes long when it carries no archive comment, so its
        // signature has to sit exactly 22 bytes from the end.
        EXPECT_TRUE(bytes.right(22).startsWith(QByteArray(kZipEndSignature, 4)));
        EXPECT_TRUE(bytes.contains(QByteArray(kZipCentralSignature, 4)));
        for (const char* std : {"PK\x03\x04", "PK\x01\x02", "PK\x05\x06"})
            EXPECT_FALSE(bytes.contains(QByteArray(std, 4))) << std;

        const QList<TZipEntryInfo> list = ListZipContainer(archive);
        QStringList names;
        for (const TZipEntryInfo& e : list) {
            names << e.name;
            // The flag is checked on each entry, so with a password even the empty file has to be
            // marked as encrypted.
            EXPECT_EQ(e.encrypted, !password.isEmpty());
        }
        EXPECT_EQ(names, QStringList(WithLargeFile().keys()));

        const QString out = dir.file(QStringLiteral("out"));
        // The second field of the read options holds the limits, and {} keeps their defaults. The
        // return value is the number of files extracted.
        EXPECT_EQ(ExtractZipContainer(archive, out, {password, {}, false, {}}), WithLargeFile().size());
        EXPECT_EQ(Tree(out), WithLargeFile());
        // Single entries are read straight from the archive, without the extracted folder: one of
        // moderate size and the one large enough to have been deflated in blocks.
        EXPECT_EQ(ReadZipEntry(archive, QStringLiteral("单项工程一.dat"), password), kSample.value(QStringLiteral("单项工程一.dat")));
        EXPECT_EQ(ReadZipEntry(archive, QStringLiteral("ZB.xml"), password), WithLargeFile().value(QStringLiteral("ZB.xml")));
        // No scratch folder is left beside the destination.
        EXPECT_EQ(Listing(dir.path()).filter(QStringLiteral(".unpack-")), QStringList());
    }
}

// Writes an encrypted archive, converts a copy to the standard signatures and lets two independent
// readers unpack it. Agreement with both shows that the layout, the compression and the encryption
// follow the zip format and are not merely consistent with this program's own reader.
TEST(ZipContainer, StandardPeersReadProgramArchives) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("p.tbs"));
    WriteZipContainer(archive, LayOut(dir.file(QStringLiteral("src")), WithLargeFile()), {QStringLiteral("qz7391"), {}});
    const QString zip = StandardCopy(archive, dir.file(QStringLiteral("p.zip")));

    // Giving the password with -P keeps unzip from prompting for it, which would stall the test.
    const ProcResult unzip = Exec(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("qz7391"),
                                                     zip, QStringLiteral("-d"), dir.file(QStringLiteral("unzip"))});
    ASSERT_EQ(unzip.code, 0) << unzip.out.toStdString();
    EXPECT_EQ(Tree(dir.file(QStringLiteral("unzip"))), WithLargeFile());

    // testzip reads all the entries and returns the name of the first with a bad CRC, or None.
    // zipfile decodes names as cp437 unless an entry carries the UTF-8 flag, so the Chinese names
    // match only if the writer sets that flag.
    const ProcResult py = Python(QStringLiteral("import sys, zipfile\n"
                                         "z = zipfile.ZipFile(sys.argv[1])\n"
                                         "z.setpassword(b'qz7391')\n"
                                         "assert z.testzip() is None\n"
                                         "z.extractall(sys.argv[2])\n"
                                         "print('\\n'.join(i.filename for i in z.infolist()))\n"),
                          {zip, dir.file(QStringLiteral("py"))});
    ASSERT_EQ(py.code, 0) << py.out.toStdString();
    EXPECT_EQ(Tree(dir.file(QStringLiteral("py"))), WithLargeFile());
    EXPECT_EQ(py.out.trimmed().split(QLatin1Char('\n')), QStringList(WithLargeFile().keys()));

    // The wrong password is refused by the peer as well: the encryption is real.
    const ProcResult wrong = Exec(QStringLiteral("unzip"), {QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("nope"),
                                                     zip, QStringLiteral("-d"), dir.file(QStringLiteral("wrong"))});
    EXPECT_NE(wrong.code, 0);
}

TEST(ZipContainer, ReadsArchivesMadeByZip) {
    // Written to a file (sizes in the local headers) and to a pipe (data descriptors after the data).
    for (const bool streamed : {false, true}) {
        SCOPED_TRACE(streamed);
        ScratchDir dir;
        const QString src = dir.file(QStringLiteral("src"));
        LayOut(src);
        const QString zip = dir.file(QStringLiteral("z.zip"));
        // The names given to zip are relative, so it has to run inside `src` for the entries to be
        // called what kSample calls them. A "-" as archive name sends the archive to standard
        // output, which `outFile` then captures.
        const QStringList args = QStringList{QStringLiteral("-q"), QStringLiteral("-P"), QStringLiteral("qz7391"),
                                             streamed ? QStringLiteral("-") : zip} + kSample.keys();
        const ruvo::test::ProcessRun p = ruvo::test::RunProcess(
            QStringLiteral("zip"), args, {.workDir = src, .outFile = streamed ? zip : QString(), .timeoutMs = 60000});
        ASSERT_TRUE(p.finished);
        ASSERT_EQ(p.code, 0) << p.err.toStdString();
        if (streamed) {
            // Makes sure that the streamed pass really covers data descriptors; otherwise it would
            // quietly repeat the first pass.
            ASSERT_TRUE(ReadBytes(zip).contains(QByteArray("PK\x07\x08", 4))) << "zip wrote no data descriptors";
        }

        ConvertZipSignatures(zip, TZipSignatures::Standard, TZipSignatures::Program);
        const QString out = dir.file(QStringLiteral("out"));
        const QString msg = Message([&] { ExtractZipContainer(zip, out, {QStringLiteral("wrong"), {}, false, {}}); });
        // Either message is accepted: a wrong password can pass the one-byte check by chance and
        // then show up only as damaged data.
        EXPECT_TRUE(msg.contains(QStringLiteral("密码错误")) || msg.contains(QStringLiteral("CRC"))) << msg.toStdString();
        // The failed attempt must not even create the folder, and the attempt with the right
        // password then starts from the same clean state.
        EXPECT_FALSE(QFileInfo::exists(out));
        EXPECT_EQ(ExtractZipContainer(zip, out, {QStringLiteral("qz7391"), {}, false, {}}), kSample.size());
        EXPECT_EQ(Tree(out), kSample);
    }
}

namespace {

// An archive made by Python with the given entries, in the program's signatures.
// `script` fills the open archive `z`; `post`, when given, edits its bytes and puts in the program's
// signatures itself (the walk that converts them refuses what it edits in).
QString Crafted(const ScratchDir& dir, const QString& script, const QString& post = {}) {
    // The path is the same on each call with the same `dir`, so a second call overwrites the first
    // archive. Use the result or rename it before crafting another.
    const QString path = dir.file(QStringLiteral("crafted.RD"));
    const ProcResult r = Python(QStringLiteral("import sys, struct, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n") +
                             script + QStringLiteral("\nz.close()\n") + post,
                         {path});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
    if (post.isEmpty())
        ConvertZipSignatures(path, TZipSignatures::Standard, TZipSignatures::Program);
    return path;
}

} // namespace

TEST(ZipContainer, RefusesEntriesThatLeadOutsideAndLinks) {
    struct Case {
        const char* what;
        const char* script;
    };
    // The parent case puts a harmless entry first, so writing entries before all names are checked
    // would leave ok.txt behind. The backslash case passes through two levels of escaping and ends
    // up as the name ..\..\evil. In the symlink case, create_system 3 means Unix and the high 16
    // bits of external_attr hold the mode 0o120777, a link; the next entry then tries to write
    // through it.
    const Case cases[] = {
        {"parent", "z.writestr('ok.txt', b'ok')\nz.writestr('../evil', b'x')"},
        {"nested parent", "z.writestr('a/../../evil', b'x')"},
        {"absolute", "z.writestr(zipfile.ZipInfo('/tmp/evil'), b'x')"},
        {"drive letter", "z.writestr('C:/evil', b'x')"},
        {"backslashes", "z.writestr('..\\\\..\\\\evil', b'x')"},
        {"symlink", "i = zipfile.ZipInfo('link')\ni.create_system = 3\ni.external_attr = 0o120777 << 16\n"
                    "z.writestr(i, '/etc')\nz.writestr('link/evil', b'x')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDir dir;
        const QString archive = Crafted(dir, QString::fromUtf8(c.script));
        // The destination lies two levels deep so that escapes stay visible: ../evil would land in
        // box and ../../evil in the scratch folder itself, both covered by the listing of
        // dir.path().
        const QString dest = dir.file(QStringLiteral("box/dest"));
        WriteBytes(dest + QStringLiteral("/keep.txt"), "kept");
        // Taken after the archive and keep.txt exist, so any difference later comes from the
        // extraction.
        const QStringList before = Listing(dir.path());
        const QString msg = Message([&] { ExtractZipContainer(archive, dest); });
        EXPECT_TRUE(msg.contains(QStringLiteral("不安全")) || msg.contains(QStringLiteral("符号链接"))) << msg.toStdString();
        EXPECT_EQ(Listing(dir.path()), before);
        // This target lies outside the scratch folder, where the listing cannot see it, so it is
        // checked on its own. The check assumes that no such file existed before the test.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/tmp/evil")));
        // Listing refuses the same archives, so a caller is not shown names that extraction would
        // reject.
        EXPECT_THROW(ListZipContainer(archive), Error);
    }
}

TEST(ZipContainer, DamagedArchivesAndWrongPasswordsLeaveTheDestinationAlone) {
    ScratchDir dir;
    const QString good = dir.file(QStringLiteral("good.RD"));
    WriteZipContainer(good, LayOut(dir.file(QStringLiteral("src"))), {QStringLiteral("qz7391"), {}});
    const QByteArray bytes = ReadBytes(good);
    QByteArray flipped = bytes;
    // ATemp.xml and empty.txt come first and take up only a few hundred bytes with their headers,
    // so offset 1000 falls within 单项工程一.dat. XOR with a non-zero value is certain to change the
    // byte.
    flipped[1000] = char(flipped[1000] ^ 0x55); // inside the data of the large entry

    struct Case {
        const char* what;
        QByteArray bytes;
        QString password;
        QString expected;
    };
    // Each case expects its own wording, so the different faults stay distinguishable to a user.
    // Cutting 10 bytes breaks the 22-byte end record, while cutting half removes the directory
    // too. The flipped byte must be reported with the name of the damaged entry. An archive with
    // standard signatures is intact, but this reader finds no end record of its own in it.
    const Case cases[] = {
        {"wrong password", bytes, QStringLiteral("nope"), QStringLiteral("密码错误")},
        {"no password", bytes, QString(), QStringLiteral("需要密码")},
        {"truncated end", bytes.left(bytes.size() - 10), QStringLiteral("qz7391"), QStringLiteral("已损坏")},
        {"truncated half", bytes.left(bytes.size() / 2), QStringLiteral("qz7391"), QStringLiteral("已损坏")},
        {"flipped data", flipped, QStringLiteral("qz7391"), QStringLiteral("单项工程一.dat")},
        {"standard signatures", ReadBytes(StandardCopy(good, dir.file(QStringLiteral("std.zip")))),
         QStringLiteral("qz7391"), QStringLiteral("找不到目录结束记录")},
        {"empty file", QByteArray(), QString(), QStringLiteral("文件太短")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString archive = dir.file(QStringLiteral("bad.RD"));
        WriteBytes(archive, c.bytes);
        const QString dest = dir.file(QStringLiteral("dest"));
        // ATemp.xml is also in the archive, so a file replaced too early would show up as changed
        // content.
        WriteBytes(dest + QStringLiteral("/ATemp.xml"), "previous");
        const QStringList before = Listing(dir.path());
        const QString msg = Message([&] { ExtractZipContainer(archive, dest, {c.password, {}, false, {}}); });
        EXPECT_TRUE(msg.contains(c.expected)) << msg.toStdString();
        EXPECT_EQ(Listing(dir.path()), before);
        // Listing compares names only; the content of the existing file needs this separate check.
        EXPECT_EQ(ReadBytes(dest + QStringLiteral("/ATemp.xml")), "previous");
    }
}

// The standard encryption checks a password against a single byte, so about one wrong
// password in 256 gets past that check; the failure must still read as a password fault.
TEST(ZipContainer, WrongPasswordsThatPassTheCheckByteStillSayPassword) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("one.RD"));
    // With a single entry there is only one check byte to pass, so a wrong password is not stopped
    // by the check of a second entry.
    const QMap<QString, QByteArray> one{{QStringLiteral("ATemp.xml"), QByteArray(4000, 'x')}};
    WriteZipContainer(archive, LayOut(dir.file(QStringLiteral("src")), one), {QStringLiteral("qz7391"), {}});
    // At one in 256, about 8 of the 2000 passwords are expected to pass the check byte, so the
    // later failure path is all but certain to be exercised.
    for (int i = 0; i < 2000; ++i) {
        const QString msg = Message([&] {
            ExtractZipContainer(archive, dir.file(QStringLiteral("dest")), {QStringLiteral("w%1").arg(i), {}, false, {}});
        });
        ASSERT_TRUE(msg.contains(QStringLiteral("密码错误"))) << i << ": " << msg.toStdString();
        ASSERT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("dest/ATemp.xml"))));
    }
}

TEST(ZipContainer, LimitsAndSharedDataAreRefused) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("a.RD"));
    WriteZipContainer(archive, LayOut(dir.file(QStringLiteral("src"))));
    // The limits are a size in bytes followed by a number of entries. The sample has four entries,
    // so a maximum of three is exceeded while the size stays far below 1 GiB.
    EXPECT_TRUE(Message([&] { ListZipContainer(archive, {std::uint64_t(1) << 30, 3}); }).contains(QStringLiteral("超过上限 3")));
    // Here 100 entries are plenty, but the 300000-byte file alone is over the 100000 bytes
    // allowed.
    EXPECT_TRUE(Message([&] { ExtractZipContainer(archive, dir.file(QStringLiteral("o")), {{}, {100000, 100}, false, {}}); })
                    .contains(QStringLiteral("超过上限")));
    EXPECT_FALSE(QFileInfo::exists(dir.file(QStringLiteral("o"))));

    // Two directory entries over the same data: the overlap trick of zip bombs.
    const QString shared = Crafted(dir, QStringLiteral("z.writestr('a.txt', b'A' * 100000)"), QStringLiteral(
        "b = bytearray(open(sys.argv[1], 'rb').read())\n"
        "end = len(b) - 22\n"
        "n, size, off = struct.unpack('<HII', b[end+10:end+20])\n"
        "cd = bytes(b[off:off+size]).replace(b'a.txt', b'b.txt')\n"
        "b[off+size:off+size] = cd\n"
        "end += len(cd)\n"
        "b[end+8:end+16] = struct.pack('<HHI', 2, 2, 2*size)\n"
        "for k in (b'\\x03\\x04', b'\\x01\\x02', b'\\x05\\x06'):\n"
        "    b = b.replace(b'PK' + k, b'RV' + k)\n"
        "open(sys.argv[1], 'wb').write(b)\n"));
    EXPECT_TRUE(Message([&] { ListZipContainer(shared); }).contains(QStringLiteral("重叠"))) << Message([&] { ListZipContainer(shared); }).toStdString();

    // A small package that unpacks to a thousand times its size is refused before anything is
    // written; the same content under the size that is always allowed comes out.
    const QString bomb = dir.file(QStringLiteral("bomb.RD"));
    // Deflate reaches at most about 1032 to 1, so 80 MiB of zeros shrink to roughly 80 KB, some
    // five times beyond the permitted ratio of 200. Crafted writes to the path that `shared`
    // names, so the overlap check has to come before this call.
    ASSERT_TRUE(QFile::rename(Crafted(dir, QStringLiteral("z.writestr('zeros.bin', bytes(80 << 20))")), bomb));
    ASSERT_LT(QFileInfo(bomb).size(), 1 << 20);
    const QString why = Message([&] { ExtractZipContainer(bomb, dir.file(QStringLiteral("b"))); });
    EXPECT_TRUE(why.contains(QStringLiteral("bomb.RD")) && why.contains(QStringLiteral("超过上限 200 倍"))) << why.toStdString();
    // The pattern .b* catches a hidden scratch folder named after the destination, and b the
    // destination itself; bomb.RD matches neither.
    EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral(".b*"), QStringLiteral("b")}, QDir::AllEntries | QDir::Hidden),
              QStringList());
    TZipReadOptions generous;
    // The ratio is not held against content up to this size. At 100 MiB it covers the 80 MiB
    // entry, so the same archive is now accepted.
    generous.limits.ratioFreeSize = std::uint64_t(100) << 20;
    EXPECT_EQ(ExtractZipContainer(bomb, dir.file(QStringLiteral("b")), generous), 1);
}

// Each failed write goes to the path of an existing archive, which must keep its bytes, and no
// temporary file may remain beside it.
TEST(ZipContainer, WritingIsAtomic) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("p.RD"));
    const QList<TZipSource> sources = LayOut(dir.file(QStringLiteral("src")));
    WriteZipContainer(archive, sources);
    const QByteArray before = ReadBytes(archive);

    struct Case {
        const char* what;
        QList<TZipSource> sources;
    };
    // The missing file follows valid sources, so the failure must be clean even if earlier entries
    // have already been processed.
    const Case cases[] = {
        {"missing source", sources + QList<TZipSource>{{dir.file(QStringLiteral("nope")), QStringLiteral("nope")}}},
        {"unsafe name", {{sources[0].filePath, QStringLiteral("../x")}}},
        {"duplicate name", {sources[0], sources[0]}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW(WriteZipContainer(archive, c.sources), Error);
        EXPECT_EQ(ReadBytes(archive), before);
        // The `src` folder is not listed because only files are asked for; Hidden makes a
        // dot-named temporary file show up.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("p.RD")});
    }
    // An empty archive is a valid one with no entries.
    const QString empty = dir.file(QStringLiteral("empty.RD"));
    // Written only after the loop, whose listings expect p.RD to be the only file in the folder.
    WriteZipContainer(empty, {});
    EXPECT_TRUE(ListZipContainer(empty).isEmpty());
}

TEST(ZipContainer, ExtractingIntoAnExistingFolderReplacesOnlyNamesakes) {
    ScratchDir dir;
    const QString archive = dir.file(QStringLiteral("p.RD"));
    WriteZipContainer(archive, LayOut(dir.file(QStringLiteral("src"))));
    const QString dest = dir.file(QStringLiteral("dest"));
    WriteBytes(dest + QStringLiteral("/ATemp.xml"), "old");
    WriteBytes(dest + QStringLiteral("/other.txt"), "other");
    ExtractZipContainer(archive, dest);
    // The old ATemp.xml must now hold the archive's bytes, and other.txt, which the archive does
    // not contain, must survive.
    QMap<QString, QByteArray> expected = kSample;
    expected[QStringLiteral("other.txt")] = "other";
    EXPECT_EQ(Tree(dest), expected);

    // A link planted in the destination does not lead the files elsewhere.
    ScratchDir other;
    QFile::remove(dest + QStringLiteral("/附件/施工组织设计.doc"));
    // rmdir removes only an empty folder, so its file had to be deleted first; the link in the
    // next step needs the name to be free.
    QDir(dest).rmdir(QStringLiteral("附件"));
    ASSERT_TRUE(QFile::link(other.path(), dest + QStringLiteral("/附件")));
    EXPECT_THROW(ExtractZipContainer(archive, dest), Error);
    // Following the link would have put 施工组织设计.doc here, so an empty folder shows that nothing was
    // written through it.
    EXPECT_TRUE(QDir(other.path()).isEmpty());
}

TEST(ZipContainer, SafeEntryPaths) {
    // An empty result means the name is refused. Backslashes count as separators, and "." parts,
    // doubled slashes and a trailing slash are dropped. A ".." is refused wherever it stands, even
    // in a/../b, which would resolve to a place inside. A drive letter is refused with or without
    // a slash after it.
    const std::pair<const char*, const char*> cases[] = {
        {"a/b.txt", "a/b.txt"}, {"a\\b.txt", "a/b.txt"}, {"./a//b", "a/b"}, {"dir/", "dir"},
        {"../a", ""},          {"a/../b", ""},          {"/etc/x", ""},    {"\\\\server\\x", ""},
        {"C:x", ""},           {"c:/x", ""},            {"", ""},          {"a/..", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(SafeEntryPath(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

namespace {

// A raw deflate stream inflated by zlib; nothing when it is not exactly one whole stream.
std::optional<QByteArray> Inflated(const QByteArray& deflated, qsizetype size) {
    // The spare byte lets a stream that produces too much reveal itself: the result is then longer
    // than expected, or the stream cannot end within the buffer. It also gives zlib some room when
    // `size` is 0.
    QByteArray out(size + 1, Qt::Uninitialized);
    z_stream z{};
    // A negative window size tells zlib to expect raw deflate data, without zlib or gzip header
    // and trailer, which is the form zip entries hold.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
        return std::nullopt;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.constData()));
    z.avail_in = uInt(deflated.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int rc = inflate(&z, Z_FINISH);
    // Z_STREAM_END proves that the final block was reached, and no input left over proves that
    // nothing follows it. An early end or stray trailing bytes both give nullopt.
    const bool whole = rc == Z_STREAM_END && z.avail_in == 0;
    // The buffer starts uninitialized, so it is cut to what zlib really wrote.
    out.truncate(qsizetype(z.total_out));
    inflateEnd(&z);
    return whole ? std::optional<QByteArray>(out) : std::nullopt;
}

QByteArray RandomBytes(qsizetype n, unsigned seed) {
    std::mt19937 g(seed);
    QByteArray b(n, Qt::Uninitialized);
    for (char& c : b)
        c = char(g());
    return b;
}

// Fixed-size records, mostly empty room, with a little text and numbers in each: a table file's shape.
QByteArray Records(int count) {
    // Widening `count` before the multiplication keeps the size out of int arithmetic. The zero
    // fill supplies the empty room and also ends the text fields, which are copied in without a
    // terminator.
    QByteArray b(qsizetype(count) * 5536, '\0');
    for (int i = 0; i < count; ++i) {
        char* r = b.data() + qsizetype(i) * 5536;
        const QByteArray code = QByteArray::number(500101001001LL + i);
        std::memcpy(r + 8, code.constData(), std::size_t(code.size()));
        std::memcpy(r + 200, "\xcd\xc1\xb7\xbd\xbf\xaa\xcd\xda", 8); // 土方开挖 in GBK
        const double quantity = 1234.5 + i;
        // memcpy stores the double without requiring its address to be aligned.
        std::memcpy(r + 4000, &quantity, sizeof quantity);
    }
    return b;
}

// Feeds the deflater in pieces of `chunk` bytes, the last one shorter where needed. Empty input
// makes no Append call, so Finish alone has to deliver a valid empty stream. `chunk` must be
// positive or the loop would not advance.
std::shared_ptr<const TDeflatedFile> DeflatedInChunks(const QByteArray& bytes, unsigned workers, qsizetype chunk) {
    TBlockDeflater d(workers);
    for (qsizetype p = 0; p < bytes.size(); p += chunk)
        d.Append(bytes.constData() + p, std::size_t(std::min(chunk, bytes.size() - p)));
    return d.Finish();
}

} // namespace

TEST(BlockDeflate, EveryStreamInflatesToItsBytes) {
    QByteArray text;
    // The changing number at the start of each line keeps the text from being one exactly
    // repeating pattern.
    while (text.size() < (1300 << 10))
        text += QByteArray::number(text.size() % 9973) + " <QdItem Code=\"500101001001\" Name=\"土方开挖\" Unit=\"m3\"/>\n";
    // Matches at the window's far end: the same bytes again 32768 and 32769 bytes later.
    const QByteArray far = RandomBytes(32768, 1);
    // The first 300-byte copy starts at 32768, exactly 32768 bytes after its original, the longest
    // distance deflate can express. The 32469 random bytes put the next copy at 65537, which is
    // 32769 after the previous one and so just out of reach. An off-by-one in the match distance
    // would corrupt the output or make zlib reject it.
    const QByteArray farMatches = far + far.left(300) + RandomBytes(32469, 2) + far.left(300) + far;
    QByteArray everyByte;
    // As 3000 is not a multiple of 256, the run ends on 183, and each of the 40 repetitions breaks
    // the cycle by starting over at 0.
    for (int k = 0; k < 3000; ++k)
        everyByte += char(k % 256);
    const struct {
        const char* what;
        QByteArray bytes;
        double atMost; // of the input's size, where it should compress
    } cases[] = {
        {"empty", QByteArray(), 0},
        {"one byte", QByteArray("x"), 0},
        {"three", QByteArray("aaa"), 0},
        {"exactly one block", QByteArray(512 << 10, 'x'), 0.01},
        {"one block and a byte", QByteArray((512 << 10) + 1, 'y'), 0.01},
        {"random, across blocks", RandomBytes((1536 << 10) + 17, 3), 0},
        {"text", text, 0.3},
        {"records", Records(600), 0.05},
        {"far matches", farMatches, 0},
        {"every byte value", everyByte.repeated(40), 0.05},
    };
    for (const auto& c : cases) {
        for (unsigned workers : {1u, 3u}) {
            // 4093 does not divide the 512 KiB block size, so block boundaries fall inside chunks;
            // a chunk of 1 MiB brings two whole blocks in a single call.
            for (qsizetype chunk : {qsizetype(4093), qsizetype(1) << 20}) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(workers) + " workers, chunks of " +
                             std::to_string(chunk));
                const auto d = DeflatedInChunks(c.bytes, workers, chunk);
                ASSERT_TRUE(d);
                EXPECT_EQ(d->size, std::uint64_t(c.bytes.size()));
                // The CRC covers the uncompressed bytes, as a zip entry records it, and is
                // compared with zlib's CRC taken in one pass over the whole input.
                EXPECT_EQ(d->crc, std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(c.bytes.constData()),
                                                        std::size_t(c.bytes.size()))));
                const std::optional<QByteArray> back = Inflated(d->data, c.bytes.size());
                ASSERT_TRUE(back);
                // Comparing inside EXPECT_TRUE keeps a mismatch from printing megabytes of data.
                EXPECT_TRUE(*back == c.bytes);
                // Zero means no bound is checked, as for tiny or random input, which deflate
                // cannot be relied on to shrink.
                if (c.atMost > 0) {
                    EXPECT_LT(double(d->data.size()), c.atMost * double(c.bytes.size()));
                }
            }
        }
    }
}

TEST(BlockDeflate, AFormStandsForItsFileOnlyWhileTheFileIsUnchanged) {
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("t.dat"));
    const QByteArray bytes = Records(700);
    WriteBytes(file, bytes);
    // A form of other bytes under the file's stamp shows which one the package takes.
    const QByteArray other = Records(700).replace("500101", "999999");
    // The stamp is taken from the file as it is on disk now, but the deflated data comes from
    // `other`. Both have the same length, so the content found in the archive tells which of the
    // two was packed.
    const TDeflatedEntry form{*TFileStamp::Of(file), TBlockDeflater::Deflate(other)};
    const QString archive = dir.file(QStringLiteral("p.RD"));
    // Packs, extracts and returns the entry's bytes. The output folder is removed each time so
    // that the next call cannot read an earlier result.
    auto packed = [&] {
        WriteZipContainer(archive, {{file, QStringLiteral("t.dat"), form}}, {QStringLiteral("pw"), {}});
        ExtractZipContainer(archive, dir.file(QStringLiteral("out")), {QStringLiteral("pw"), {}, false, {}});
        const QByteArray got = ReadBytes(dir.file(QStringLiteral("out/t.dat")));
        QDir(dir.file(QStringLiteral("out"))).removeRecursively();
        return got;
    };
    EXPECT_TRUE(packed() == other);

    // Touched, or written again: the file itself is read.
    const utimbuf earlier{0, 1000000};
    // Only the file's times change here, to 1000000 seconds after the epoch; its bytes and size
    // stay the same. That alone must be enough for the form to be passed over.
    ASSERT_EQ(::utime(QFile::encodeName(file).constData(), &earlier), 0);
    EXPECT_TRUE(packed() == bytes);
    const QByteArray changed = bytes + "more";
    WriteBytes(file, changed);
    EXPECT_TRUE(packed() == changed);
    // A file that cannot be found has no matching stamp, and the answer is a null pointer, not an
    // exception.
    EXPECT_EQ(form.For(dir.file(QStringLiteral("missing"))), nullptr);
}
