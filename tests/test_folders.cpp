#include "atomic_file.h"
#include "folders.h"
#include "scratch_files.h"
#include "program_folder.h"
#include "support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A tree with the things that make deleting hard: hidden and protected entries, and links that
// point out of the tree (to a folder, to a file, to nothing).
class Folders : public ::testing::Test {
protected:
    // The files are written before the permissions are tightened, since the locked folder would
    // then refuse new entries.
    void SetUp() override {
        using ruvo::test::WriteBytes;
        WriteBytes(tree(u"a.txt"_s), "a");
        WriteBytes(tree(u".hidden"_s), "h");
        WriteBytes(tree(u"子目录/b.txt"_s), "b");
        WriteBytes(tree(u"子目录/deeper/c.txt"_s), "c");
        WriteBytes(tree(u"locked/d.txt"_s), "d");
        WriteBytes(outside(u"keep.txt"_s), "k");
        QFile::setPermissions(tree(u"子目录/b.txt"_s), QFileDevice::ReadOwner);
        // Unlinking a file needs write permission on its folder, so for an ordinary user d.txt can
        // go only after that permission is given back.
        QFile::setPermissions(tree(u"locked"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        ASSERT_TRUE(QFile::link(outside(QString()), tree(u"to-outside"_s)));
        ASSERT_TRUE(QFile::link(outside(u"keep.txt"_s), tree(u"子目录/to-file"_s)));
        // The target is never created. Existence checks that follow links call such an entry
        // missing, yet it still keeps its folder from being empty.
        ASSERT_TRUE(QFile::link(dir_.file(u"nothing"_s), tree(u"broken"_s)));
    }
    void TearDown() override {
        // Gives the scratch folder a tree it can delete. Where the test has already removed the
        // folder, the call fails without consequence.
        QFile::setPermissions(tree(u"locked"_s), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    QString tree(const QString& name) const { return dir_.file(u"tree/"_s + name); }
    QString outside(const QString& name) const { return dir_.file(u"outside/"_s + name); }
    void expectOutsideIntact() const {
        EXPECT_EQ(ruvo::test::ReadBytes(outside(u"keep.txt"_s)), QByteArray("k"));
    }

    ruvo::test::ScratchDir dir_;
};

// Without Hidden the dot files would be left out, and without System the broken links, so
// leftovers could go unnoticed.
QStringList entries(const QString& path) {
    return QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

TEST_F(Folders, ClearFolderEmptiesButKeepsTheFolder) {
    EXPECT_TRUE(ruvo::ClearFolder(tree(QString())));
    EXPECT_TRUE(QFileInfo(tree(QString())).isDir());
    EXPECT_EQ(entries(tree(QString())), QStringList());
    expectOutsideIntact();
}

TEST_F(Folders, ClearFolderOfNothing) {
    EXPECT_FALSE(ruvo::ClearFolder(dir_.file(u"missing"_s)));
    EXPECT_FALSE(ruvo::ClearFolder(tree(u"a.txt"_s)));
    // QDir takes an empty path for the current directory, so it must be refused rather than
    // cleared.
    EXPECT_FALSE(ruvo::ClearFolder(QString()));
    EXPECT_EQ(ruvo::test::ReadBytes(tree(u"a.txt"_s)), QByteArray("a"));
}

TEST_F(Folders, RemoveFolderTreeRemovesAllButWhatLinksPointTo) {
    ruvo::RemoveFolderTree(tree(QString()));
    EXPECT_FALSE(QFileInfo::exists(tree(QString())));
    expectOutsideIntact();
    ruvo::RemoveFolderTree(dir_.file(u"missing"_s)); // errors are swallowed
}

TEST_F(Folders, RemoveFolderTreeOfALinkRemovesTheLinkOnly) {
    ruvo::RemoveFolderTree(tree(u"to-outside"_s));
    // isSymLink looks at the entry itself, whereas an existence check would follow the link.
    EXPECT_FALSE(QFileInfo(tree(u"to-outside"_s)).isSymLink());
    expectOutsideIntact();
}

// Runs a copy of this test program from inside the tree; the copy removes the tree around itself.
TEST(FoldersProcess, RemoveFolderTreeKeepsTheRunningExecutable) {
    // Set only for the child process, which does the removal and returns before it reaches the
    // part that would start another child.
    const QString own = qEnvironmentVariable("RUVO_TEST_REMOVE_TREE");
    if (!own.isEmpty()) {
        ruvo::RemoveFolderTree(own);
        return;
    }
    ruvo::test::ScratchDir dir;
    const QString treePath = dir.file(u"tree"_s);
    ruvo::test::WriteBytes(dir.file(u"tree/other.txt"_s), "o");
    ruvo::test::WriteBytes(dir.file(u"tree/sub/x.txt"_s), "x");
    const QString copy = dir.file(u"tree/runner"_s);
    ASSERT_TRUE(QFile::copy(ruvo::ExecutablePath(), copy));

    // The filter keeps the child to this one test instead of the whole program.
    const ruvo::test::ProcessRun p =
        ruvo::test::RunProcess(copy, {u"--gtest_filter=FoldersProcess.RemoveFolderTreeKeepsTheRunningExecutable"_s},
                               {.env = {{u"RUVO_TEST_REMOVE_TREE"_s, treePath}}, .timeoutMs = 60000});
    ASSERT_TRUE(p.finished);
    EXPECT_EQ(p.code, 0) << p.out.toStdString();
    EXPECT_TRUE(QFileInfo::exists(copy));
    EXPECT_EQ(entries(treePath), QStringList{u"runner"_s});
}

// The sweep of temporaries that killed runs left: only lists of processes that are gone, only names
// the program gives its temporaries; a running process keeps its own.
TEST(ScratchSweep, RemovesWhatGoneProcessesListedAndNothingElse) {
    ruvo::test::ScratchDir dir;
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.file(u"cache"_s)));
    const QString lists = ruvo::ScratchRegistryFolder();
    ASSERT_TRUE(lists.startsWith(dir.path())) << lists.toStdString();
    QDir().mkpath(lists);
    using ruvo::test::WriteBytes;
    const QString stale = dir.file(u"out/.P.RD.abcdef"_s), staleFile = dir.file(u"out/.x.xml.ghijkl"_s);
    const QString userFile = dir.file(u"out/报价.RD"_s), live = dir.file(u"out/.y.tbs.mnopqr"_s);
    WriteBytes(stale + u"/P.RD"_s, "half");
    WriteBytes(staleFile, "half");
    WriteBytes(userFile, "mine");
    WriteBytes(live + u"/y.tbs"_s, "being written");

    // A process that has ended (its number taken by nobody, or by another start), and one that runs.
    ruvo::test::BackgroundProcess running(u"sleep"_s, {u"31.0417"_s});
    ASSERT_TRUE(running.started());
    WriteBytes(lists + u"999999999-1"_s, (stale + u'\n' + staleFile + u'\n' + userFile + u"\nrelative/.x\n").toUtf8());
    // The running process's list: its start time as /proc tells it.
    const qint64 pid = running.pid();
    ASSERT_GT(pid, 0);
    QFile pstat(u"/proc/%1/stat"_s.arg(pid));
    ASSERT_TRUE(pstat.open(QIODevice::ReadOnly));
    const QByteArray fields = pstat.readAll();
    const QByteArray start = fields.mid(fields.lastIndexOf(')') + 2).split(' ').value(19);
    WriteBytes(lists + u"%1-%2"_s.arg(pid).arg(QString::fromLatin1(start)), live.toUtf8() + '\n');

    const QStringList removed = ruvo::SweepStaleScratch();
    EXPECT_EQ(removed, (QStringList{stale, staleFile}));
    EXPECT_FALSE(QFileInfo::exists(stale));
    EXPECT_FALSE(QFileInfo::exists(staleFile));
    EXPECT_TRUE(QFileInfo::exists(userFile)); // not a name of a temporary: never removed
    EXPECT_TRUE(QFileInfo::exists(live + u"/y.tbs"_s));
    EXPECT_EQ(QDir(lists).entryList(QDir::Files), QStringList{u"%1-%2"_s.arg(pid).arg(QString::fromLatin1(start))});

    // Made through the program, a temporary is listed from before it exists until it is gone.
    {
        const ruvo::TScratchEntry entry(dir.file(u"out/.z.RD."_s), ruvo::TScratchEntry::Folder);
        ASSERT_TRUE(entry.isValid());
        EXPECT_TRUE(QFileInfo(entry.path()).isDir());
        bool listed = false;
        for (const QFileInfo& f : QDir(lists).entryInfoList(QDir::Files))
            listed |= ruvo::test::ReadBytes(f.absoluteFilePath()).contains(entry.path().toUtf8());
        EXPECT_TRUE(listed);
    }
    EXPECT_EQ(QDir(dir.file(u"out"_s)).entryList({u".z.RD.*"_s}, QDir::AllEntries | QDir::Hidden), QStringList());
    qunsetenv("XDG_CACHE_HOME");
}

// Replacing a file syncs it, except below the folder a run declares unsynced (its private state
// folder); a file in a folder whose name only begins the same is synced, and the content is replaced
// either way.
TEST(AtomicFiles, OnlyTheUnsyncedFolderIsNotSynced) {
    using namespace ruvo;
    test::ScratchDir dir;
    const QString scratch = dir.file(QStringLiteral("state"));
    QDir().mkpath(scratch);
    SetUnsyncedFolder(scratch);
    struct Case {
        QString path;
        bool synced;
    } cases[] = {
        {scratch + QStringLiteral("/我的工程/Temp/a.dat"), false},
        {scratch + QStringLiteral("/b.RD"), false},
        {dir.file(QStringLiteral("state2/c.RD")), true},
        {dir.file(QStringLiteral("d.RD")), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SyncsWrites(c.path), c.synced) << c.path.toStdString();
        ReplaceFileContents(c.path, "new");
        EXPECT_EQ(test::ReadBytes(c.path), QByteArray("new"));
    }
    SetUnsyncedFolder(QString());
    EXPECT_TRUE(SyncsWrites(cases[0].path));
}
