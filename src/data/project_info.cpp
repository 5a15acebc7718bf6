/*
 * Keeps a project's passwords, titles and machine identity in a small binary record with an
 * Info.ini beside it. Writing gathers the hardware identifiers, joins them into one string and
 * encodes the record; reading decodes it, asks for the password and only then fills the caller's
 * attributes. Encoder and decoder share no table, so their field order has to be changed together.
 * Passwords may be stored as plain text or as Argon2 verifiers: both are accepted, and plain ones
 * become verifiers when a record is loaded.
 */
#include "project_info.h"

#include "error.h"
#include "gbk_codec.h"
#include "ini_file.h"
#include "log.h"
#include "xml_document.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <sodium.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/sysmacros.h>
#include <sys/stat.h>
#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ruvo {
namespace {

// The length comes first, as four bytes in the machine's own byte order, and counts GBK bytes, not
// characters: two Chinese characters give 4. An empty string is four zero bytes.
void PutString(QByteArray& out, const QString& s) {
    const QByteArray b = gbk::Encode(s);
    const auto len = static_cast<std::int32_t>(b.size());
    out.append(reinterpret_cast<const char*>(&len), 4);
    out.append(b);
}

// Walks through the record front to back and gives nothing where a field does not fit. It only
// borrows the bytes, which must outlive it.
class Reader {
public:
    explicit Reader(QByteArrayView b) : b_(b) {}
    std::optional<std::uint8_t> Byte() {
        if (pos_ >= b_.size())
            return std::nullopt;
        return static_cast<std::uint8_t>(b_[pos_++]);
    }
    std::optional<QString> String() {
        if (b_.size() - pos_ < 4)
            return std::nullopt;
        std::int32_t len;
        // Copied because the position need not be aligned for an integer.
        std::memcpy(&len, b_.data() + pos_, 4);
        pos_ += 4;
        // Compares with what is left instead of adding to the position: with 10 bytes left a
        // length of 11 is refused, and so is a negative one.
        if (len < 0 || len > b_.size() - pos_)
            return std::nullopt;
        const QString s = gbk::Decode(b_.sliced(pos_, len));
        pos_ += len;
        return s;
    }

private:
    QByteArrayView b_;
    qsizetype pos_ = 0;
};

// Meant for small system files, so at most 4096 bytes are taken. A file that cannot be opened
// looks the same as an empty one.
QString ReadTextFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLatin1(f.read(4096)).trimmed();
}

} // namespace

namespace {

// Argon2id with 7 MiB and five passes, one of the configurations of equal strength in OWASP's password
// storage guidance: about 6 ms a check, where libsodium's "interactive" 64 MiB took 55 ms and made its
// 64 MiB the largest part of a command's memory. Verifiers made with other costs keep working: a
// verifier carries its own.
constexpr unsigned long long kPasswordOps = 5;
constexpr std::size_t kPasswordMemory = 7u << 20;

} // namespace

QString MakePasswordVerifier(const QString& password) {
    // No password stays an empty string, which PasswordMatches then compares as plain text.
    if (password.isEmpty())
        return {};
    // Returns 1 when the library was already set up, so only a negative result is a failure.
    if (sodium_init() < 0)
        throw Error(QStringLiteral("无法初始化加密库"));
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // Puts a fresh salt and the costs into the text. The same password gives a different text each
    // time, so verifiers cannot be compared with each other.
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()),
                          kPasswordOps, kPasswordMemory) != 0)
        throw Error(QStringLiteral("无法保存密码：内存不足"));
    return QString::fromLatin1(out);
}

bool IsPasswordVerifier(const QString& stored) {
    // A cheap test of prefix and length first; a verifier and its closing zero must fit into
    // crypto_pwhash_STRBYTES.
    if (!stored.startsWith(QStringLiteral("$argon2")) || stored.size() >= int(crypto_pwhash_STRBYTES))
        return false;
    if (sodium_init() < 0)
        return false;
    const QByteArray s = stored.toLatin1();
    // Asked only whether the text is a verifier at all (-1: it is none), whatever costs it was made with.
    return crypto_pwhash_str_needs_rehash(s.constData(), kPasswordOps, kPasswordMemory) != -1;
}

// Plain stored text has to equal the entry. Once a verifier is stored the entry is hashed, so
// typing the verifier's own text does not match.
bool PasswordMatches(const QString& stored, const QString& entry) {
    if (!IsPasswordVerifier(stored))
        return entry == stored;
    const QByteArray s = stored.toLatin1();
    const QByteArray e = entry.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), e.constData(), static_cast<unsigned long long>(e.size())) == 0;
}

// Leaves a verifier as it is; hashing it again would lock out the real password.
QString AsPasswordVerifier(const QString& stored) {
    return IsPasswordVerifier(stored) ? stored : MakePasswordVerifier(stored);
}

// The layout is a flag byte, a zero byte, six strings and, only if the flag is set, BuildUnit.
// With all strings empty and no employer that makes 2 + 6 × 4 = 26 bytes.
QByteArray EncodeProjectInfo(const TProjectInfoRecord& r) {
    QByteArray out;
    out.append(r.hasEmployer ? '\x01' : '\x00');
    out.append('\x00');
    for (const QString* s : {&r.ProjectPassword, &r.LockPassword, &r.ProjectName, &r.FileTitle, &r.MachineInfo,
                             &r.GeneratingFlag})
        PutString(out, *s);
    if (r.hasEmployer)
        PutString(out, r.BuildUnit);
    return out;
}

std::optional<TProjectInfoRecord> DecodeProjectInfo(QByteArrayView bytes, QString* error) {
    Reader in(bytes);
    TProjectInfoRecord r;
    // Both bytes must be present, but the value of the second is not looked at.
    const auto flag = in.Byte();
    const auto reserved = in.Byte();
    bool ok = flag && reserved;
    for (QString* s : {&r.ProjectPassword, &r.LockPassword, &r.ProjectName, &r.FileTitle, &r.MachineInfo,
                       &r.GeneratingFlag}) {
        // After the first field that does not fit, the position means nothing for those behind it.
        if (!ok)
            break;
        const auto v = in.String();
        ok = v.has_value();
        if (ok)
            *s = *v;
    }
    if (ok) {
        // Any value but zero announces BuildUnit. Bytes after the last field are ignored.
        r.hasEmployer = *flag != 0;
        if (r.hasEmployer) {
            const auto v = in.String();
            ok = v.has_value();
            if (ok)
                r.BuildUnit = *v;
        }
    }
    if (!ok) {
        if (error)
            *error = QStringLiteral("工程信息文件“ATemp.arr”已损坏，无法读取");
        return std::nullopt;
    }
    return r;
}

QString GetProcessorId() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx))
        return QStringLiteral("%1%2").arg(edx, 8, 16, QLatin1Char('0')).arg(eax, 8, 16, QLatin1Char('0')).toUpper();
#endif
    return {};
}

// Linux normally lets only root read this file; for others the result is empty.
QString GetBoardSerial() { return ReadTextFile(QStringLiteral("/sys/class/dmi/id/board_serial")); }

QString GetDiskSerial() {
    // The first fixed disk in name order: what drive 0 is on the systems the identifier came from.
    const QDir block(QStringLiteral("/sys/block"));
    for (const QString& name : block.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (name.startsWith(u"loop") || name.startsWith(u"ram") || name.startsWith(u"zram") ||
            name.startsWith(u"sr") || name.startsWith(u"dm-") || name.startsWith(u"md") || name.startsWith(u"fd"))
            continue;
        const QString base = block.filePath(name);
        // A disk whose flag cannot be read is passed over like a removable one.
        if (ReadTextFile(base + QStringLiteral("/removable")) != u"0")
            continue;
        QString serial;
        // udev keeps the serial of every disk it has seen, keyed by device number.
        const QString dev = ReadTextFile(base + QStringLiteral("/dev"));
        // The device number reads like "8:0", which makes the file name b8:0.
        QFile udev(QStringLiteral("/run/udev/data/b") + dev);
        if (!dev.isEmpty() && udev.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : udev.readAll().split('\n'))
                if (line.startsWith("E:ID_SERIAL_SHORT="))
                    serial = QString::fromLatin1(line.mid(18));
        }
        if (serial.isEmpty())
            serial = ReadTextFile(base + QStringLiteral("/device/serial"));
        // A disk without a serial does not end the search; the next one in name order is tried.
        if (serial.isEmpty())
            continue;
        return serial.left(20).trimmed();
    }
    // A single space, not an empty string, stands for no serial in the machine info.
    return QStringLiteral(" ");
}

// The system lists one node per address, so it takes two passes: the first numbers the interfaces
// that have IPv4, the second finds the link-layer node of the n-th by its name. Numbers start at
// 0, and one out of range gives an empty string.
QString GetMacAddress(int n) {
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return {};
    // Interfaces in the order the system lists them, each once, that carry an IPv4 address.
    QStringList withAddress;
    for (ifaddrs* a = list; a; a = a->ifa_next)
        if (a->ifa_addr && a->ifa_addr->sa_family == AF_INET && !(a->ifa_flags & IFF_LOOPBACK) &&
            !withAddress.contains(QString::fromLocal8Bit(a->ifa_name)))
            withAddress << QString::fromLocal8Bit(a->ifa_name);
    QString mac;
    if (n >= 0 && n < withAddress.size()) {
        const QByteArray name = withAddress[n].toLocal8Bit();
        for (ifaddrs* a = list; a; a = a->ifa_next) {
            if (!a->ifa_addr || a->ifa_addr->sa_family != AF_PACKET || name != a->ifa_name)
                continue;
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(a->ifa_addr);
            QStringList parts;
            // sll_addr holds eight bytes, so a longer stated length is cut there.
            for (int i = 0; i < ll->sll_halen && i < 8; ++i)
                parts << QStringLiteral("%1").arg(ll->sll_addr[i], 2, 16, QLatin1Char('0')).toUpper();
            mac = parts.join(QLatin1Char(':'));
            break;
        }
    }
    freeifaddrs(list);
    return mac;
}

// Empty identifiers keep their place, so there are five fields as long as none contains a
// semicolon. ReadProjectInfo relies on that count.
QString ComputeMachineInfo(const QString& pricingSoftwareCode) {
    return QStringList{pricingSoftwareCode, GetProcessorId(), GetBoardSerial(), GetDiskSerial(), GetMacAddress(0)}
        .join(QLatin1Char(';'));
}

void WriteProjectInfo(const QString& workingFolder, TPrjAttri& attrs, bool isTender, bool logMachineInfo) {
    const QString folder = QDir(workingFolder).absolutePath() + QLatin1Char('/');
    TIniFile info(folder + QStringLiteral("Info.ini"), TIniFile::Mode::Buffered);
    info.WriteString(QStringLiteral("Basis"), QStringLiteral("Basis"), attrs.Basis);
    info.WriteString(QStringLiteral("Guid"), QStringLiteral("Guid"), attrs.ProjectGuid);
    info.UpdateFile();

    // Changes the caller's attributes as well, not just the record: for a tender the machine info
    // is emptied.
    attrs.MachineInfo = isTender ? QString() : ComputeMachineInfo(attrs.PricingSoftwareCode);
    if (logMachineInfo)
        WriteLog(attrs.MachineInfo);
    TProjectInfoRecord r;
    r.ProjectPassword = attrs.ProjectPassword;
    r.LockPassword = attrs.LockPassword;
    r.ProjectName = attrs.ProjectName;
    r.FileTitle = attrs.FileTitle;
    r.MachineInfo = attrs.MachineInfo;
    r.GeneratingFlag = attrs.GeneratingFlag;
    r.BuildUnit = attrs.BuildUnit;
    WriteFileAtomically(folder + QStringLiteral("ATemp.arr"), EncodeProjectInfo(r));
}

// Returns false with a message for an unreadable or damaged record and for a wrong password. Up to
// that point attrs has not been touched.
bool ReadProjectInfo(const QString& arrPath, TPrjAttri& attrs, bool isTender, IUserInteraction& ui,
                     const QString& fileName) {
    QFile f(arrPath);
    // The size is checked before readAll, so a wrong, huge file is not loaded into memory.
    if (!f.open(QIODevice::ReadOnly) || f.size() > (1 << 20)) {
        ui.ShowInfo(QStringLiteral("无法读取工程信息文件“%1”").arg(QFileInfo(arrPath).fileName()));
        return false;
    }
    QString why;
    const auto r = DecodeProjectInfo(f.readAll(), &why);
    if (!r) {
        ui.ShowInfo(why);
        return false;
    }
    const auto entry = fileName.isEmpty() ? ui.AskPassword() : ui.AskProjectPassword(fileName);
    // No entry ends the reading without a message.
    if (!entry)
        return false;
    if (!PasswordMatches(r->ProjectPassword, *entry)) {
        ui.ShowInfo(QStringLiteral("请输入正确的密码！"));
        return false;
    }
    try {
        // From here on attrs holds verifiers, and the next WriteProjectInfo stores those instead
        // of plain text.
        attrs.ProjectPassword = AsPasswordVerifier(r->ProjectPassword);
        attrs.LockPassword = AsPasswordVerifier(r->LockPassword);
    } catch (const Error& e) {
        ui.ShowInfo(e.Message());
        return false;
    }
    attrs.ProjectName = r->ProjectName;
    attrs.FileTitle = r->FileTitle;
    attrs.MachineInfo = r->MachineInfo;
    if (!isTender) {
        const QStringList parts = r->MachineInfo.split(QLatin1Char(';'));
        // "X;;; ;" still splits into five parts and gives X. Any other count, such as the single
        // part of an empty string, leaves the code empty.
        attrs.PricingSoftwareCode = parts.size() == 5 ? parts.front() : QString();
    }
    attrs.GeneratingFlag = r->GeneratingFlag;
    // Without an employer in the record, attrs keeps the BuildUnit it already had.
    if (r->hasEmployer)
        attrs.BuildUnit = r->BuildUnit;
    // Looked for in the record's own folder, where WriteProjectInfo puts it.
    const TIniFile info(QFileInfo(arrPath).dir().filePath(QStringLiteral("Info.ini")));
    attrs.Basis = info.ReadString(QStringLiteral("Basis"), QStringLiteral("Basis"), QStringLiteral("2018"));
    attrs.ProjectGuid = info.ReadString(QStringLiteral("Guid"), QStringLiteral("Guid"), QString());
    return true;
}

} // namespace ruvo
