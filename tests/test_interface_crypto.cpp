// Encrypted standard interface files: the secretbox behind the magic, the key from Setting.ini, and
// files without the magic taken as they are.

#include "error.h"
#include "interface_crypto.h"
#include "support.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ruvo;
using ruvo::test::ReadBytes;
using ruvo::test::ScratchDir;
using ruvo::test::WriteBytes;

namespace {

// The raw GBK bytes are there because the functions handle bytes: any detour through a text
// conversion would change them and fail the comparisons.
const QByteArray kXml = QByteArray("<?xml version=\"1.0\" encoding=\"GB2312\"?>\r\n<Project>") +
                        QByteArray("\xb9\xa4\xb3\xcc") + QByteArray("</Project>\r\n"); // GBK 工程
const QString kKey = QStringLiteral("钥匙-1");

} // namespace

TEST(InterfaceCrypto, RoundTripWithAFreshNonceEachTime) {
    const QByteArray a = EncryptInterfaceData(kXml, kKey);
    const QByteArray b = EncryptInterfaceData(kXml, kKey);
    EXPECT_TRUE(a.startsWith("RUVOENC1"));
    // Eight bytes of magic, 24 of nonce and 16 of authentication tag come on top of the data,
    // which keeps its length.
    EXPECT_EQ(a.size(), 8 + 24 + 16 + kXml.size());
    // The same data and key give different output because each call draws its own nonce, which
    // travels in the file so that decryption can find it.
    EXPECT_NE(a, b);
    EXPECT_FALSE(a.contains(kXml));
    EXPECT_EQ(DecryptInterfaceData(a, kKey), kXml);
    EXPECT_EQ(DecryptInterfaceData(b, kKey), kXml);
    // Empty data still makes a full box of 48 bytes, and opening it gives empty data back without
    // an error.
    EXPECT_EQ(DecryptInterfaceData(EncryptInterfaceData(QByteArray(), kKey), kKey), QByteArray());
}

TEST(InterfaceCrypto, PlainDataPassesThrough) {
    EXPECT_EQ(DecryptInterfaceData(kXml, QStringLiteral("any")), kXml);
    EXPECT_EQ(DecryptInterfaceData(QByteArray("RUVOENC"), kKey), QByteArray("RUVOENC")); // shorter than the magic
    EXPECT_FALSE(IsEncryptedInterfaceData(kXml));
}

TEST(InterfaceCrypto, WrongKeyOrDamagedBoxIsRefusedWithAMessage) {
    const QByteArray sealed = EncryptInterfaceData(kXml, kKey);
    QByteArray flipped = sealed;
    // The third byte from the end lies in the sealed body. Index 10, used below, lies in the
    // nonce, which takes bytes 8 to 31.
    flipped[flipped.size() - 3] = static_cast<char>(flipped[flipped.size() - 3] ^ 0x01);
    QByteArray nonce = sealed;
    nonce[10] = static_cast<char>(nonce[10] ^ 0x80);
    struct Case {
        const char* name;
        QByteArray data;
        QString key;
    };
    // The cut at 20 bytes leaves the magic and only 12 of the 24 nonce bytes, so lengths must be
    // checked before anything is opened.
    const Case cases[] = {
        {"wrong key", sealed, QStringLiteral("钥匙-2")},
        {"flipped body byte", flipped, kKey},
        {"flipped nonce byte", nonce, kKey},
        {"cut in the body", sealed.left(sealed.size() - 1), kKey},
        {"cut in the nonce", sealed.left(20), kKey},
        {"magic only", QByteArray("RUVOENC1"), kKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            DecryptInterfaceData(c.data, c.key);
            // ADD_FAILURE records the miss and lets the remaining cases run, where FAIL would
            // leave the test.
            ADD_FAILURE() << "accepted";
        } catch (const Error& e) {
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("计价文件"))) << e.Message().toStdString();
        }
    }
}

TEST(InterfaceCrypto, DecryptTenderFileInPlace) {
    ScratchDir dir;
    const QString file = dir.file(QStringLiteral("zbjm.xml"));
    WriteBytes(file, EncryptInterfaceData(kXml, kKey));
    QString why;
    // A wrong key gives false and a reason. The file is replaced only after the box has opened, so
    // a second try with the right key still works.
    EXPECT_FALSE(DecryptTenderFile(file, QStringLiteral("other"), &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_TRUE(ReadBytes(file).startsWith("RUVOENC1")); // left as it was
    EXPECT_TRUE(DecryptTenderFile(file, kKey, &why));
    EXPECT_EQ(ReadBytes(file), kXml);
    // The reason pointer may be left out, and a second call on the decrypted file succeeds without
    // changing it.
    EXPECT_TRUE(DecryptTenderFile(file, kKey)); // plain stays plain
    EXPECT_EQ(ReadBytes(file), kXml);
    EXPECT_FALSE(DecryptTenderFile(dir.file(QStringLiteral("missing.xml")), kKey, &why));
}

TEST(InterfaceCrypto, KeyIsASettingWithABuiltInDefault) {
    ScratchDir dir;
    // Without a Setting.ini in the folder the built-in key applies.
    EXPECT_EQ(InterfaceKey(dir.path()), QString::fromLatin1(kDefaultInterfaceKey));
    WriteBytes(dir.file(QStringLiteral("Setting.ini")), "[Set]\r\nInterfaceKey=site-key\r\n");
    // The folder is accepted with and without a trailing slash.
    EXPECT_EQ(InterfaceKey(dir.path() + QStringLiteral("/")), QStringLiteral("site-key"));
    // A file sealed with the default opens only with the default.
    const QByteArray sealed = EncryptInterfaceData(kXml, InterfaceKey(dir.path()));
    EXPECT_THROW(DecryptInterfaceData(sealed, QString::fromLatin1(kDefaultInterfaceKey)), Error);
    EXPECT_EQ(DecryptInterfaceData(sealed, QStringLiteral("site-key")), kXml);
}
