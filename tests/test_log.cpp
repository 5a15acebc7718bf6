/*
 * Points the program folder at a scratch directory, since WriteLog takes no path and finds Log.txt
 * there, then checks the bytes it appends. The folder is a shared setting, so each test resets it
 * at its end.
 */
#include "gbk_codec.h"
#include "log.h"
#include "program_folder.h"
#include "support.h"

#include <QDateTime>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

TEST(Log, AppendsTimedGbkLines) {
    ruvo::test::ScratchDir dir;
    ruvo::SetProgramFolderForTests(dir.path());
    const QString path = dir.file(u"Log.txt"_s);
    ruvo::test::WriteBytes(path, "earlier\r\n");
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    ruvo::WriteLog(u"导入失败：文件损坏"_s);
    ruvo::WriteLog(u"second"_s);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    // Reset before the ASSERT lines, which leave the test early when they fail.
    ruvo::SetProgramFolderForTests({});

    const QByteArray bytes = ruvo::test::ReadBytes(path);
    ASSERT_TRUE(bytes.startsWith("earlier\r\n"));
    // Skips the 9 bytes of "earlier\r\n".
    const QString text = ruvo::gbk::Decode(bytes.mid(9));
    const QRegularExpression re(u"^(\\d{8} \\d\\d:\\d\\d:\\d\\d)  : 导入失败：文件损坏\r\n"
                                u"(\\d{8} \\d\\d:\\d\\d:\\d\\d)  : second\r\n$"_s);
    const auto m = re.match(text);
    ASSERT_TRUE(m.hasMatch()) << text.toStdString();
    const QDateTime t = QDateTime::fromString(m.captured(1), u"yyyyMMdd hh:mm:ss"_s);
    // The log holds whole seconds, so a lower bound of 10:00:04.700 is cut to 10:00:04.000 before
    // comparing.
    EXPECT_TRUE(t >= before.addMSecs(-before.time().msec()) && t <= after) << m.captured(1).toStdString();
    EXPECT_NE(bytes.indexOf(ruvo::gbk::Encode(u"导入失败"_s)), -1); // GBK, not UTF-8
}

TEST(Log, FailureIsAnErrorOfTheCaller) {
    ruvo::test::ScratchDir dir;
    ruvo::SetProgramFolderForTests(dir.file(u"no/such/folder"_s));
    EXPECT_THROW(ruvo::WriteLog(u"x"_s), std::runtime_error);
    ruvo::SetProgramFolderForTests({});
}
