/*
 * Seals and opens interface files with libsodium's secretbox under a key hashed from a text. The
 * two directions share one layout: magic, nonce, then the authentication tag with the encrypted
 * bytes. DecryptTenderFile puts file handling around DecryptInterfaceData and turns its exceptions
 * into a result and a message. Data without the magic pass through unchanged, so callers need not
 * know beforehand which kind they have.
 */
#include "interface_crypto.h"

#include "atomic_file.h"
#include "error.h"
#include "ini_file.h"

#include <QFile>
#include <sodium.h>

namespace ruvo {
namespace {

// sodium_init returns 1 when it has already run, so calling this before every operation is fine;
// only a negative value is a failure.
void InitSodium() {
    if (sodium_init() < 0)
        throw Error(QStringLiteral("加密库初始化失败"));
}

// An unkeyed hash brings a text of whatever length to the exact key size of secretbox. The same
// text gives the same key on both sides, so a change here makes existing files unreadable.
std::array<unsigned char, crypto_secretbox_KEYBYTES> DeriveKey(const QString& key) {
    const QByteArray utf8 = key.toUtf8();
    std::array<unsigned char, crypto_secretbox_KEYBYTES> out{};
    crypto_generichash(out.data(), out.size(), reinterpret_cast<const unsigned char*>(utf8.constData()),
                       static_cast<unsigned long long>(utf8.size()), nullptr, 0);
    return out;
}

} // namespace

QString InterfaceKey(const QString& programFolder) {
    QString folder = programFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    const TIniFile setting(folder + QStringLiteral("Setting.ini"));
    return setting.ReadString(QStringLiteral("Set"), QStringLiteral("InterfaceKey"),
                              QString::fromLatin1(kDefaultInterfaceKey));
}

bool IsEncryptedInterfaceData(QByteArrayView data) {
    // The size is compared first because first() requires that many bytes to be there.
    return data.size() >= kInterfaceMagicSize && data.first(kInterfaceMagicSize) == QByteArrayView(kInterfaceMagic);
}

QByteArray EncryptInterfaceData(QByteArrayView plain, const QString& key) {
    InitSodium();
    auto k = DeriveKey(key);
    // Room for 8 bytes of magic, 24 of nonce, 16 of tag and the data: 100 plain bytes give 148.
    // The steps below fill all of it, so it need not be zeroed.
    QByteArray out(kInterfaceMagicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(),
                   Qt::Uninitialized);
    std::memcpy(out.data(), kInterfaceMagic, kInterfaceMagicSize);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data()) + kInterfaceMagicSize;
    // The nonce is stored in the clear, since opening the box needs the same one.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(plain.data()),
                          static_cast<unsigned long long>(plain.size()), nonce, k.data());
    sodium_memzero(k.data(), k.size());
    return out;
}

QByteArray DecryptInterfaceData(QByteArrayView data, const QString& key) {
    if (!IsEncryptedInterfaceData(data))
        return data.toByteArray();
    InitSodium();
    const qsizetype head = kInterfaceMagicSize + crypto_secretbox_NONCEBYTES;
    // The shortest complete input is 48 bytes, an encrypted empty text. Anything less would make
    // the size of the plain buffer below negative.
    if (data.size() < head + static_cast<qsizetype>(crypto_secretbox_MACBYTES))
        throw Error(QStringLiteral("计价文件已损坏：加密内容不完整"));
    auto k = DeriveKey(key);
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.data()) + kInterfaceMagicSize;
    const qsizetype boxSize = data.size() - head;
    QByteArray plain(boxSize - crypto_secretbox_MACBYTES, Qt::Uninitialized);
    const int rc =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(boxSize), nonce, k.data());
    // Wiped before the result is looked at, so the key is cleared on the failing path too.
    sodium_memzero(k.data(), k.size());
    if (rc != 0)
        throw Error(QStringLiteral("计价文件无法解密：密钥不符或文件已损坏"));
    return plain;
}

bool DecryptTenderFile(const QString& path, const QString& key, QString* error) {
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("无法读取文件“%1”").arg(path);
        return false;
    }
    // A plain file, the usual case, is known by its first bytes and not read whole.
    if (!IsEncryptedInterfaceData(in.peek(kInterfaceMagicSize)))
        return true;
    const QByteArray data = in.readAll();
    in.close();
    try {
        const QByteArray plain = DecryptInterfaceData(data, key);
        // Reached only when decryption succeeded; with a wrong key the file keeps its contents.
        ReplaceFileContents(path, plain);
        return true;
    } catch (const Error& e) {
        if (error)
            *error = e.Message();
        return false;
    }
}

} // namespace ruvo
