// "ATemp.arr" and "Info.ini": the project's attributes inside its package.

#include "gbk_codec.h"
#include "project_info.h"
#include "support.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// Checks how project attributes become the bytes of ATemp.arr and back, and how a password entry
// decides whether they are taken. Sample supplies a filled record with clear passwords, which
// tests encode, damage or write to a scratch folder. ReadProjectInfo then fills a TPrjAttri, while
// a scripted interaction gives the password entry and collects the messages. WriteProjectInfo goes
// the other way, and the two are run in turn to show that clear passwords come back as verifiers.
TProjectInfoRecord Sample() {
    TProjectInfoRecord r;
    r.ProjectPassword = QStringLiteral("pw1");
    r.LockPassword = QStringLiteral("锁定");
    r.ProjectName = QStringLiteral("青山水库");
    r.FileTitle = QStringLiteral("投标文件");
    r.MachineInfo = QStringLiteral("GLD;BFEBFBFF000906EA;B1;D1;00:11:22:33:44:55");
    r.GeneratingFlag = QStringLiteral("True");
    r.BuildUnit = QStringLiteral("青山县水利局");
    return r;
}

// Copies the four bytes of the int as they lie in memory, so expected lengths follow the machine's
// byte order: on a little-endian one Len(2) is 02 00 00 00.
QByteArray Len(int n) { return QByteArray(reinterpret_cast<const char*>(&n), 4); }

} // namespace

TEST(ProjectInfo, StoredLayout) {
    TProjectInfoRecord r;
    r.ProjectPassword = QStringLiteral("ab");
    r.ProjectName = QStringLiteral("水");
    r.BuildUnit = QStringLiteral("x");
    // After two leading bytes come seven strings, each behind a four-byte length, with the project
    // password first, the name third and the build unit last. An empty string still takes its
    // length, and lengths count GBK bytes, so 水 has length 2.
    const QByteArray expected = QByteArray("\x01\x00", 2) + Len(2) + "ab" + Len(0) + Len(2) + gbk::Encode(u"水") +
                                Len(0) + Len(0) + Len(0) + Len(1) + "x";
    EXPECT_EQ(EncodeProjectInfo(r), expected);
    r.hasEmployer = false;
    // Without an employer the first byte is 0 and the build unit is left out together with its
    // length, although r.BuildUnit is still set. That takes 4 + 1 = 5 bytes off the end: 35 become
    // 30.
    EXPECT_EQ(EncodeProjectInfo(r), QByteArray("\x00\x00", 2) + expected.mid(2, expected.size() - 2 - 5));
}

TEST(ProjectInfo, DecodeRoundTripAndDamage) {
    const QByteArray good = EncodeProjectInfo(Sample());
    const auto back = DecodeProjectInfo(good);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->LockPassword, QStringLiteral("锁定"));
    EXPECT_EQ(back->BuildUnit, QStringLiteral("青山县水利局"));
    EXPECT_EQ(back->MachineInfo, Sample().MachineInfo);

    QByteArray negative = good;
    // Bytes 2 to 5 hold the length of the first string, the project password. The rest stays
    // intact, so the refusal has to come from the length itself.
    negative.replace(2, 4, Len(-1));
    QByteArray huge = good;
    huge.replace(2, 4, Len(0x7FFFFFF0));
    // The cuts end in the two leading bytes, inside the first string (2 + 4 + 1 = 7 leaves one of
    // the three bytes of pw1) and one byte before the end of the last string. The huge length is
    // positive, so a test for negative lengths alone would let it through.
    const QByteArray cases[] = {QByteArray(), good.left(1), good.left(7), good.left(good.size() - 1), negative, huge};
    for (const QByteArray& c : cases) {
        QString why;
        EXPECT_FALSE(DecodeProjectInfo(c, &why)) << c.size();
        EXPECT_TRUE(why.contains(QStringLiteral("ATemp.arr")));
    }
}

TEST(ProjectInfo, PasswordDecidesWhetherTheAttributesAreTaken) {
    ScratchDir dir;
    const QString arr = dir.file(QStringLiteral("ATemp.arr"));
    WriteBytes(arr, EncodeProjectInfo(Sample()));
    // ReadProjectInfo is given only the path of ATemp.arr and has to find this file beside it.
    WriteBytes(dir.file(QStringLiteral("Info.ini")), "[Basis]\r\nBasis=2023\r\n[Guid]\r\nGuid={G}\r\n");

    struct Case {
        std::optional<QString> entry;
        bool ok;
        QStringList messages;
    };
    // An entry without a value ends the reading silently, while a wrong one brings a message. The
    // entries pw and pw1 with a trailing blank show that the password is compared whole and
    // untrimmed.
    const Case cases[] = {
        {std::nullopt, false, {}},
        {QStringLiteral("pw"), false, {QStringLiteral("请输入正确的密码！")}},
        {QStringLiteral("pw1 "), false, {QStringLiteral("请输入正确的密码！")}},
        {QStringLiteral("pw1"), true, {}},
    };
    for (const Case& c : cases) {
        TScriptedInteraction ui;
        ui.password = c.entry;
        TPrjAttri attrs;
        // An earlier value, so that a refused reading can be seen to leave the attributes alone.
        attrs.ProjectName = QStringLiteral("旧");
        EXPECT_EQ(ReadProjectInfo(arr, attrs, false, ui), c.ok);
        EXPECT_EQ(ui.messages, c.messages);
        EXPECT_EQ(attrs.ProjectName, c.ok ? QStringLiteral("青山水库") : QStringLiteral("旧"));
        if (c.ok) {
            EXPECT_EQ(attrs.PricingSoftwareCode, QStringLiteral("GLD"));
            EXPECT_EQ(attrs.GeneratingFlag, QStringLiteral("True"));
            EXPECT_EQ(attrs.Basis, QStringLiteral("2023"));
            EXPECT_EQ(attrs.ProjectGuid, QStringLiteral("{G}"));
        }
    }
}

TEST(ProjectInfo, MachineInformationOnReading) {
    struct Case {
        QString machine;
        bool isTender;
        QString expectedCode;
    };
    // Five parts give the pricing code, even when the last is empty. In the bidding role seven
    // parts, or the single part of an empty text, give an empty code; the tendering role leaves
    // the code as it was.
    const Case cases[] = {
        {QStringLiteral("GLD;P;B;D;"), false, QStringLiteral("GLD")},           // no network: still five parts
        {QStringLiteral("G;L;D;P;B;D;M"), false, QString()},                     // a code with ";" in it
        {QString(), false, QString()},
        {QString(), true, QStringLiteral("untouched")},                          // tendering role
    };
    ScratchDir dir;
    for (const Case& c : cases) {
        TProjectInfoRecord r;
        r.MachineInfo = c.machine;
        r.hasEmployer = false;
        const QString arr = dir.file(QStringLiteral("ATemp.arr"));
        WriteBytes(arr, EncodeProjectInfo(r));
        TScriptedInteraction ui;
        // An entry that is present but empty, unlike no entry at all; it matches the empty
        // password of the record.
        ui.password = QString();
        TPrjAttri attrs;
        attrs.PricingSoftwareCode = QStringLiteral("untouched");
        attrs.BuildUnit = QStringLiteral("保持");
        ASSERT_TRUE(ReadProjectInfo(arr, attrs, c.isTender, ui)) << c.machine.toStdString();
        EXPECT_EQ(attrs.PricingSoftwareCode, c.expectedCode) << c.machine.toStdString();
        EXPECT_EQ(attrs.BuildUnit, QStringLiteral("保持")); // no employer in the file
        EXPECT_EQ(attrs.Basis, QStringLiteral("2018"));    // no Info.ini
        EXPECT_TRUE(attrs.ProjectGuid.isEmpty());
    }
}

TEST(ProjectInfo, WritingComputesTheMachineInformationOfABid) {
    ScratchDir dir;
    TPrjAttri attrs;
    attrs.ProjectPassword = QStringLiteral("p");
    attrs.PricingSoftwareCode = QStringLiteral("RUVO");
    attrs.ProjectGuid = QStringLiteral("{1}");
    // Puts the machine information into attrs as well as into the file, which is why attrs is read
    // right after the call.
    WriteProjectInfo(dir.path(), attrs, false);
    const QStringList parts = attrs.MachineInfo.split(QLatin1Char(';'));
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0], QStringLiteral("RUVO"));
    EXPECT_EQ(parts[1], GetProcessorId());
    EXPECT_FALSE(parts[3].isEmpty()); // a disk serial, or the single blank
    const QByteArray first = ReadBytes(dir.file(QStringLiteral("ATemp.arr")));
    WriteProjectInfo(dir.path(), attrs, false);
    EXPECT_EQ(ReadBytes(dir.file(QStringLiteral("ATemp.arr"))), first);
    EXPECT_EQ(DecodeProjectInfo(first)->MachineInfo, attrs.MachineInfo);

    WriteProjectInfo(dir.path(), attrs, true);
    EXPECT_TRUE(attrs.MachineInfo.isEmpty());
    TScriptedInteraction ui;
    ui.password = QStringLiteral("p");
    TPrjAttri back;
    ASSERT_TRUE(ReadProjectInfo(dir.file(QStringLiteral("ATemp.arr")), back, true, ui));
    // The seven strings of ATemp.arr have no place for the GUID, so its return shows that
    // WriteProjectInfo stores it elsewhere in the folder.
    EXPECT_EQ(back.ProjectGuid, QStringLiteral("{1}"));
    EXPECT_EQ(back.Basis, QStringLiteral("2018"));
}

// Passwords are held as verifiers; older files that hold them in clear still open, with the clear
// password, and are written back with verifiers only.
TEST(ProjectInfo, ClearPasswordsOfOlderFilesOpenAndAreUpgraded) {
    ScratchDir dir;
    const QString arr = dir.file(QStringLiteral("ATemp.arr"));
    TProjectInfoRecord older = Sample();
    older.ProjectPassword = QStringLiteral("Clear-pw1"); // in clear, as older files hold them
    WriteBytes(arr, EncodeProjectInfo(older));

    struct Case {
        const char* entry;
        bool opens;
    };
    // The order matters: the first entry opens the file and writes it back with verifiers, so the
    // three wrong entries are tried against the upgraded file.
    for (const Case c : {Case{"Clear-pw1", true}, Case{"clear-pw1", false}, Case{"", false}, Case{"Clear-pw1 ", false}}) {
        SCOPED_TRACE(c.entry);
        TScriptedInteraction ui;
        ui.password = QString::fromUtf8(c.entry);
        TPrjAttri attrs;
        EXPECT_EQ(ReadProjectInfo(arr, attrs, true, ui), c.opens);
        if (!c.opens)
            continue;
        EXPECT_TRUE(IsPasswordVerifier(attrs.ProjectPassword));
        EXPECT_TRUE(PasswordMatches(attrs.ProjectPassword, QStringLiteral("Clear-pw1")));
        EXPECT_TRUE(PasswordMatches(attrs.LockPassword, QStringLiteral("锁定")));
        WriteProjectInfo(dir.path(), attrs, true);
    }
    // Written back: verifiers only, nowhere the clear text in any encoding.
    const QByteArray bytes = ReadBytes(arr);
    for (const QByteArray& clear : {QByteArray("Clear-pw1"), gbk::Encode(QStringLiteral("锁定")), QStringLiteral("锁定").toUtf8()})
        EXPECT_FALSE(bytes.contains(clear)) << clear.toHex().toStdString();
    const auto r = DecodeProjectInfo(bytes);
    ASSERT_TRUE(r);
    EXPECT_TRUE(IsPasswordVerifier(r->ProjectPassword));
    EXPECT_TRUE(IsPasswordVerifier(r->LockPassword));
    TScriptedInteraction ui;
    ui.password = QStringLiteral("Clear-pw1");
    TPrjAttri again;
    ASSERT_TRUE(ReadProjectInfo(arr, again, true, ui));
    EXPECT_EQ(again.ProjectPassword, r->ProjectPassword); // kept as it is, not hashed twice
    ui.password = QStringLiteral("pw2");
    EXPECT_FALSE(ReadProjectInfo(arr, again, true, ui));

    // Each verifier has its own salt; an empty password stays empty and matches only an empty entry.
    EXPECT_NE(MakePasswordVerifier(QStringLiteral("x")), MakePasswordVerifier(QStringLiteral("x")));
    EXPECT_TRUE(MakePasswordVerifier(QString()).isEmpty());
    EXPECT_TRUE(PasswordMatches(QString(), QString()));
    EXPECT_FALSE(PasswordMatches(QString(), QStringLiteral(" ")));
    // A clear password that merely looks like a verifier is compared as text.
    EXPECT_FALSE(IsPasswordVerifier(QStringLiteral("$argon2id$nonsense")));
    EXPECT_TRUE(PasswordMatches(QStringLiteral("$argon2id$nonsense"), QStringLiteral("$argon2id$nonsense")));
    // A verifier of projects saved with the earlier, dearer costs (64 MiB, two passes) still opens them,
    // and its clear password is no longer taken.
    const QString dearer = QStringLiteral(
        "$argon2id$v=19$m=65536,t=2,p=1$+hnHNNfo4MXJCYr2ZkFf0Q$8kYfuP9fbmpCcYAp5omT0Djf7Rys3ZTdxxWNh/3sw4s");
    EXPECT_TRUE(IsPasswordVerifier(dearer));
    EXPECT_TRUE(PasswordMatches(dearer, QStringLiteral("pw")));
    EXPECT_FALSE(PasswordMatches(dearer, QStringLiteral("pw ")));
    // The stored text is no valid entry once it is a real verifier, unlike the nonsense text
    // above, which matches itself.
    EXPECT_FALSE(PasswordMatches(dearer, dearer));
    // New verifiers use 7168 KiB, which is 7 MiB, and five passes. PasswordMatches has to work
    // with the costs written in each verifier, or the dearer one above would not match.
    EXPECT_TRUE(MakePasswordVerifier(QStringLiteral("pw")).startsWith(QStringLiteral("$argon2id$v=19$m=7168,t=5,p=1$")));
}
