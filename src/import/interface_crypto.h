#pragma once
// Encrypted standard interface files: the magic "RUVOENC1", a 24-byte nonce and a secretbox of the
// plain XML. The key is derived from Setting.ini [Set] InterfaceKey, whose default is built in. A file
// without the magic is plain XML.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace ruvo {

inline constexpr char kInterfaceMagic[] = "RUVOENC1";
inline constexpr int kInterfaceMagicSize = 8;
// Installations that exchange files with their own budget software set their own key.
inline constexpr char kDefaultInterfaceKey[] = "ruvo-interface-2026";

// Setting.ini [Set] InterfaceKey of the program folder, or the built-in default.
QString InterfaceKey(const QString& programFolder);

bool IsEncryptedInterfaceData(QByteArrayView data);
// A fresh nonce on every call.
QByteArray EncryptInterfaceData(QByteArrayView plain, const QString& key);
// The plain bytes; data without the magic come back as they are. Throws ruvo::Error when the box
// cannot be opened (wrong key, damaged or cut file).
QByteArray DecryptInterfaceData(QByteArrayView data, const QString& key);

// Decrypts the file in place; true when it is now plain XML (also when it was already). False when it
// cannot be read, opened with the key or written back.
bool DecryptTenderFile(const QString& path, const QString& key, QString* error = nullptr);

} // namespace ruvo
