/*
 * Checks that emptying or removing a folder takes all that lies in the tree and nothing that its
 * links lead to. The fixture builds a fresh tree and a neighbouring outside folder for each test,
 * and the tests then look at what is left on disk. Only ClearFolder reports its outcome by a
 * result. The last test starts a copy of this program, because it needs an executable running
 * inside the tree being removed.
 */
#include "folders.h"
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
