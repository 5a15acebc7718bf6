/*
 * Builds, checks and opens a container that holds a body archive and two texts behind a versioned
 * header, and unpacks or writes ordinary archives through libarchive. Reading a container depends
 * on the version word, which fixes the header's size and where the ranges lie; the checksum test
 * and the body extraction both begin from that parse. Unpacking settles one byte limit, then hands
 * the entries to an unpacker that works below an open folder descriptor and records what it made,
 * so that a failure can be undone. Writers go through a QSaveFile committed last, so an exception
 * leaves the old output.
 */
#include "packed_tender.h"

#include "atomic_file.h"
#include "error.h"
#include "gbk_codec.h"
#include "guid.h"
#include "scratch_files.h"

#include <QDir>
#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QtEndian>
#include <archive.h>
#include <archive_entry.h>
#include <algorithm>
#include <array>
#include <functional>
#include <cerrno>
#include <clocale>
#include <cstring>
#include <fcntl.h>
#include <locale.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace ruvo {

namespace {

constexpr qint64 kChunk = qint64(1) << 20;      // copy unit for large bodies
constexpr qint64 kLargeBody = qint64(20) << 20; // bodies above this are copied in chunks
// One range is an offset followed by a length, eight little-endian bytes each.
constexpr int kRangeBytes = 16;
// Enough room for the three ranges of every version; bytes past the version's size stay zero.
constexpr int kHeaderBuffer = 112;

// Entry n is what byte n leaves after eight shifts through the reflected polynomial. For n = 128
// seven shifts bring the bit down to 1 and the eighth yields 0xEDB88320. The static is built on
// the first call and only read afterwards.
const std::array<std::uint32_t, 256>& CrcTable() {
    static const std::array<std::uint32_t, 256> table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t n = 0; n < 256; ++n) {
            std::uint32_t c = n;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    return table;
}

// Needs eight readable bytes at p, aligned or not. The value is signed, so a stored top bit comes
// out negative; ExtractPackedBody rejects such ranges.
std::int64_t ReadInt64(const unsigned char* p) { return qFromLittleEndian<qint64>(p); }

// CRC-32 of the first `length` bytes of an open file, read in pieces.
std::optional<std::uint32_t> StreamCrc(QFile& f, qint64 length) {
    if (!f.seek(0))
        return std::nullopt;
    std::uint32_t crc = 0;
    QByteArray buf;
    while (length > 0) {
        buf = f.read(std::min(length, kChunk));
        // An empty read means an error or a file shorter than `length`. Both give nothing, since a
        // checksum over fewer bytes could be taken for a real one.
        if (buf.isEmpty())
            return std::nullopt;
        crc = Crc32(buf, crc);
        length -= buf.size();
    }
    return crc;
}

// Runs libarchive with UTF-8 as the thread's character set, whatever the process locale: names are
// then handed over as UTF-8 where the archive says what they are, and as raw bytes where it does not.
class Utf8LocaleScope {
public:
    // When the locale cannot be created locale_ stays null, the thread keeps the locale it had and
    // the destructor has nothing to restore.
    Utf8LocaleScope() : locale_(newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr))) {
        if (locale_)
            previous_ = uselocale(locale_);
    }
    ~Utf8LocaleScope() {
        if (locale_) {
            // The old locale goes back first: a locale must not be freed while the thread still
            // uses it.
            uselocale(previous_);
            freelocale(locale_);
        }
    }
    // A copy would restore and free the same locale a second time.
    Utf8LocaleScope(const Utf8LocaleScope&) = delete;
    Utf8LocaleScope& operator=(const Utf8LocaleScope&) = delete;

private:
    locale_t locale_;
    locale_t previous_ = locale_t(nullptr);
};

// The deleters let unique_ptr release libarchive's handles on each return and each exception.
struct ReadArchiveDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriteArchiveDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const { archive_entry_free(e); }
};

// Sole owner of a file descriptor; -1 stands for none. A failed open can be wrapped directly and
// then tested with valid().
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    // The source is set to -1, so only the new owner closes the descriptor.
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        // Without this test a self-move would close the descriptor and then lose its number.
        if (this != &o) {
            if (fd_ >= 0)
                ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

// Decodes the whole name as UTF-8 and, if a single byte does not fit, the whole name as GBK. The
// GBK bytes D6 D0 fail because D0 cannot follow D6 in UTF-8. Stateless makes a sequence cut off at
// the end count as an error too. A null pointer gives an empty string.
QString ArchiveText(const char* raw) {
    if (!raw)
        return {};
    const QByteArrayView bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return gbk::Decode(bytes);
}

// Matches "C:" and "C:/x" but also "C:x", which on Windows is relative to a drive's current
// folder. Only ASCII letters count.
bool IsDriveLetter(const QString& s) {
    return s.size() >= 2 && s[1] == u':' && s[0].unicode() < 0x80 && s[0].isLetter();
}

// The components of an entry path that stays inside the destination; nothing when it would not.
// Windows archives may separate with backslashes.
std::optional<QStringList> SafeComponents(QString name) {
    // Done before any test, so that "..\x" and "\x" are judged like "../x" and "/x". A name such
    // as "a\.\b//c" ends up as a, b, c.
    name.replace(u'\\', u'/');
    if (name.startsWith(u'/') || IsDriveLetter(name))
        return std::nullopt;
    QStringList parts;
    for (const QString& part : name.split(u'/', Qt::SkipEmptyParts)) {
        if (part == u".")
            continue;
        // Refused even where the path would come back inside, as in "a/../b": nothing here
        // resolves paths.
        if (part == u"..")
            return std::nullopt;
        parts << part;
    }
    return parts;
}

// A link target that, followed from inside the destination, stays inside: relative and never
// climbing, since a ".." after another link could lead out of the folder.
bool SafeLinkTarget(const QString& target) {
    // An empty target also covers an entry without link text, which ArchiveText turns into an
    // empty string.
    if (target.isEmpty() || target.startsWith(u'/') || target.startsWith(u'\\') || IsDriveLetter(target))
        return false;
    // Only this copy gets its separators changed; the link is later created with the target as the
    // archive gives it.
    QString t = target;
    t.replace(u'\\', u'/');
    for (const QString& part : t.split(u'/'))
        if (part == u"..")
            return false;
    return true;
}

// The directory that holds the last component, opened component by component below the root
// without following any link, so that nothing can be created outside the root.
Fd OpenParent(int root, const QStringList& parts, bool create, QStringList* made = nullptr) {
    // Works on a duplicate, so that closing each level on the way down leaves the caller's root
    // open. If dup fails the loop does not start and the result is invalid.
    Fd cur(::dup(root));
    // Stops before the last component: for a/b/c it opens a and then b, and for a single name it
    // returns the root's duplicate.
    for (qsizetype i = 0; i + 1 < parts.size() && cur.valid(); ++i) {
        const QByteArray name = QFile::encodeName(parts[i]);
        // O_NOFOLLOW makes a link in this place an error instead of a way out of the folder, also
        // when an earlier entry of the same archive made the link.
        int fd = ::openat(cur.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 && errno == ENOENT && create) {
            // EEXIST means that someone else created the folder since the openat above; the second
            // openat then decides whether it can be used.
            if (::mkdirat(cur.get(), name.constData(), 0755) != 0 && errno != EEXIST)
                return Fd();
            // Only folders made here are recorded, so Undo leaves those that were already there.
            // For a/b/f.txt the entries are "a/" and "a/b/"; the closing slash is how Undo tells a
            // folder from a file.
            if (made && errno != EEXIST)
                made->append(parts.mid(0, i + 1).join(QLatin1Char('/')) + QLatin1Char('/'));
            fd = ::openat(cur.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        // The child is opened before this assignment closes its parent. A failed open stores -1,
        // which ends the loop and reaches the caller as an invalid Fd.
        cur = Fd(fd);
    }
    return cur;
}

// Removes what stands at the name unless it is a directory.
void RemoveNonDirectory(int dir, const QByteArray& name) {
    // Unlinking rather than overwriting matters for hard links: truncating the name in place would
    // also empty the other names of that file. AT_SYMLINK_NOFOLLOW makes a link to a folder count
    // as a link. A directory stays, and the caller's own create call then fails.
    struct stat st {};
    if (::fstatat(dir, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode))
        ::unlinkat(dir, name.constData(), 0);
}

// libarchive's text of the last error, never empty.
QString ArchiveReason(archive* a) {
    const char* text = archive_error_string(a);
    if (text && *text)
        return QString::fromUtf8(text);
    // A positive number is a system error code. Zero and libarchive's own negative code have no
    // system text and get the fixed one.
    const int e = archive_errno(a);
    return e > 0 ? SystemErrorText(e) : QStringLiteral("数据已损坏");
}

// Writes the entries of one archive below one folder. It borrows both the archive and the root
// descriptor, which must outlive it. Entry has to be called right after its header was read,
// because Regular takes the data from the archive's current entry. Once Entry returns false the
// caller is expected to call Undo.
class Unpacker {
public:
    Unpacker(archive* a, int root, std::int64_t maxBytes, const TUnpackLimits& limits)
        : a_(a), root_(root), maxBytes_(maxBytes), limits_(limits) {}

    // Removes what the unpacking wrote (files, links and the folders it made), newest first.
    void Undo() {
        // Reverse order takes the files out before the folders that hold them, since only an empty
        // folder can be removed.
        for (auto it = made_.crbegin(); it != made_.crend(); ++it) {
            const bool folder = it->endsWith(QLatin1Char('/'));
            QString rel = *it;
            if (folder)
                rel.chop(1);
            const QStringList parts = rel.split(QLatin1Char('/'));
            Fd parent = OpenParent(root_, parts, false);
            // Failures are ignored. A folder that holds something else stays, and a path recorded
            // twice by duplicate entries is simply not found the second time.
            if (parent.valid())
                ::unlinkat(parent.get(), QFile::encodeName(parts.back()).constData(), folder ? AT_REMOVEDIR : 0);
        }
        made_.clear();
    }

    bool Entry(archive_entry* entry, QString& error) {
        const char* raw = archive_entry_pathname(entry);
        // The first call gives null for a name that cannot be expressed in the current locale. If
        // both do, the name is empty, has no components and the entry is skipped below.
        if (!raw)
            raw = archive_entry_pathname_utf8(entry);
        const QString name = ArchiveText(raw);
        const auto parts = SafeComponents(name);
        if (!parts) {
            error = QStringLiteral("压缩包条目“%1”的路径指向解压文件夹之外").arg(name);
            return false;
        }
        if (parts->isEmpty())
            return true; // the folder itself
        // Tested before the file type, because tar reports a hard link as a regular file; the
        // switch would write an empty file in its place.
        if (const char* hard = archive_entry_hardlink(entry))
            return HardLink(*parts, ArchiveText(hard), error);
        switch (archive_entry_filetype(entry)) {
        case AE_IFDIR: {
            QStringList withLeaf = *parts;
            // OpenParent leaves out the last component, so a placeholder is added: docs/a becomes
            // docs, a, "." and both folders are opened or created. A folder that already exists is
            // accepted.
            withLeaf << QStringLiteral(".");
            if (!OpenParent(root_, withLeaf, true, &made_).valid()) {
                error = QStringLiteral("无法创建文件夹“%1”").arg(name);
                return false;
            }
            return true;
        }
        case AE_IFREG:
            return Regular(*parts, name, error);
        case AE_IFLNK:
            return SymLink(*parts, ArchiveText(archive_entry_symlink(entry)), error);
        default:
            return true; // devices, pipes and sockets have no place in a tender
        }
    }

private:
    // Writes one file from the archive's current entry. The content is bounded while it is being
    // unpacked, not by the size the entry declares.
    bool Regular(const QStringList& parts, const QString& name, QString& error) {
        Fd parent = OpenParent(root_, parts, true, &made_);
        if (!parent.valid()) {
            error = QStringLiteral("无法创建文件“%1”的文件夹").arg(name);
            return false;
        }
        const QByteArray leaf = QFile::encodeName(parts.back());
        RemoveNonDirectory(parent.get(), leaf);
        // The mode is fixed at 0644 less the umask; permissions stored in the archive are not
        // applied. A directory left at this name makes the open fail.
        Fd out(::openat(parent.get(), leaf.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644));
        if (!out.valid()) {
            error = QStringLiteral("无法写入文件“%1”：%2").arg(name, SystemErrorText(errno));
            return false;
        }
        // Recorded as soon as the file exists, so that Undo also removes one whose data breaks
        // off.
        made_ << parts.join(u'/');
        std::array<char, 65536> buf;
        for (;;) {
            const la_ssize_t n = archive_read_data(a_, buf.data(), buf.size());
            if (n == 0)
                return true;
            if (n < 0) {
                error = QStringLiteral("读取“%1”失败：%2").arg(name, ArchiveReason(a_));
                return false;
            }
            // Counted and compared before the write, so the disk never receives more than
            // maxBytes_ from one archive. Reaching the limit exactly is allowed.
            total_ += n;
            if (total_ > maxBytes_) {
                // Picks the message by which limit was hit: past the configured total it names
                // that one, otherwise maxBytes_ had been lowered by the ratio or the free space.
                error = total_ > limits_.maxTotalBytes
                            ? QStringLiteral("解压后的内容超过上限 %1 MB，已拒绝解压").arg(limits_.maxTotalBytes >> 20)
                            : QStringLiteral("解压后的内容超过 %1 MB（压缩包大小的 %2 倍或磁盘的剩余空间），已拒绝解压")
                                  .arg(maxBytes_ >> 20)
                                  .arg(limits_.maxRatio);
                return false;
            }
            // write may take only part of the buffer. If it accepts 40000 of 65536 bytes, the next
            // round offers the remaining 25536.
            for (la_ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out.get(), buf.data() + done, static_cast<size_t>(n - done));
                if (w < 0) {
                    // A signal arrived before anything was written, so the same bytes are offered
                    // again.
                    if (errno == EINTR)
                        continue;
                    error = QStringLiteral("写入“%1”失败：%2").arg(name, SystemErrorText(errno));
                    return false;
                }
                done += w;
            }
        }
    }

    // Judges the target by its text alone, before any folder is made. The target need not exist,
    // since its entry may come later in the archive.
    bool SymLink(const QStringList& parts, const QString& target, QString& error) {
        if (!SafeLinkTarget(target)) {
            error = QStringLiteral("压缩包中的链接“%1”指向解压文件夹之外").arg(parts.join(u'/'));
            return false;
        }
        Fd parent = OpenParent(root_, parts, true, &made_);
        if (!parent.valid()) {
            error = QStringLiteral("无法创建链接“%1”").arg(parts.join(u'/'));
            return false;
        }
        const QByteArray leaf = QFile::encodeName(parts.back());
        // symlinkat does not replace an existing name, so a file or link left there would make it
        // fail.
        RemoveNonDirectory(parent.get(), leaf);
        if (::symlinkat(QFile::encodeName(target).constData(), parent.get(), leaf.constData()) != 0) {
            error = QStringLiteral("无法创建链接“%1”").arg(parts.join(u'/'));
            return false;
        }
        made_ << parts.join(u'/');
        return true;
    }

    bool HardLink(const QStringList& parts, const QString& target, QString& error) {
        // A hard link names its target from the archive's root, not from the link's own folder, so
        // the target has to pass the same test as an entry path.
        const auto targetParts = SafeComponents(target);
        if (!targetParts || targetParts->isEmpty()) {
            error = QStringLiteral("压缩包中的链接“%1”指向解压文件夹之外").arg(parts.join(u'/'));
            return false;
        }
        // Nothing is created on the target's side: a hard link needs a file that is already there,
        // so the target's entry must have come earlier.
        Fd from = OpenParent(root_, *targetParts, false);
        Fd parent = OpenParent(root_, parts, true, &made_);
        if (!from.valid() || !parent.valid()) {
            error = QStringLiteral("无法创建链接“%1”").arg(parts.join(u'/'));
            return false;
        }
        const QByteArray leaf = QFile::encodeName(parts.back());
        RemoveNonDirectory(parent.get(), leaf);
        // Without AT_SYMLINK_FOLLOW a link to a link stays a link: nothing is followed here.
        if (::linkat(from.get(), QFile::encodeName(targetParts->back()).constData(), parent.get(), leaf.constData(),
                     0) != 0) {
            error = QStringLiteral("无法创建链接“%1”").arg(parts.join(u'/'));
            return false;
        }
        made_ << parts.join(u'/');
        return true;
    }

    archive* a_;
    int root_;
    // The limit in force, which the caller has already lowered for ratio and disk space; limits_
    // serves only the wording of the messages.
    std::int64_t maxBytes_;
    TUnpackLimits limits_;
    // Bytes of all regular files together, so that many small entries cannot add up past the
    // limit.
    std::int64_t total_ = 0;
    QStringList made_; // relative paths written; folders end with '/'
};

// Formats whose readers take their content from the archive alone (mtree would read named files
// from the disk), and filters built into libarchive (the others start outside programs).
void SupportReadFormats(archive* a) {
    // libarchive picks among the enabled readers by looking at the content, so the archive's file
    // extension plays no part.
    archive_read_support_format_zip(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_tar(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_filter_gzip(a);
    archive_read_support_filter_bzip2(a);
    archive_read_support_filter_xz(a);
    archive_read_support_filter_lzma(a);
    archive_read_support_filter_zstd(a);
    archive_read_support_filter_lz4(a);
}

// Copies a byte range of `in` to `out`; errors name the file that failed, reading or writing.
void CopyRange(QFile& in, qint64 offset, qint64 length, QIODevice& out, std::uint32_t* crc, const QString& outName) {
    if (!in.seek(offset))
        throw Error(QStringLiteral("读取“%1”失败：%2").arg(in.fileName(), in.errorString()));
    // Up to and including 20 MiB is asked for in one read; a range of 21 MiB goes in 21 pieces of
    // 1 MiB. A read may return less, so the loop counts what really came.
    const qint64 piece = length > kLargeBody ? kChunk : std::max<qint64>(length, 1);
    while (length > 0) {
        const QByteArray buf = in.read(std::min(length, piece));
        if (buf.isEmpty())
            throw Error(QStringLiteral("读取“%1”失败：%2").arg(in.fileName(),
                                                            in.error() == QFileDevice::NoError ? QStringLiteral("文件提前结束")
                                                                                               : in.errorString()));
        // Cleared so that an old value is not reported as the cause. If the write fails without
        // setting errno, a full disk is named.
        errno = 0;
        if (out.write(buf) != buf.size())
            throw Error(QStringLiteral("写入“%1”失败：%2").arg(outName, SystemErrorText(errno ? errno : ENOSPC)));
        if (crc)
            *crc = Crc32(buf, *crc);
        length -= buf.size();
    }
}

} // namespace

// Sizes count from the version word, after the magic. The three ranges take 48 bytes from their
// offset, so they end at byte 95 for versions 1 and 2 and at 88 for the others. Only version 2
// stores them whole; elsewhere the top bytes of the third length fall outside and are read as
// zero.
int PackedHeaderSize(int version) { return version == 1 ? 92 : version == 2 ? 112 : 87; }
int PackedRangesOffset(int version) { return version == 1 || version == 2 ? 47 : 40; }

std::uint32_t Crc32(QByteArrayView bytes, std::uint32_t crc) {
    const auto& table = CrcTable();
    // Undoes the inversion that ended the previous call, so that Crc32(b, Crc32(a)) equals the
    // checksum of a followed by b. Empty input returns `crc` unchanged.
    crc = ~crc;
    for (const char ch : bytes)
        crc = table[(crc ^ static_cast<unsigned char>(ch)) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::optional<TPackedTenderHeader> ReadPackedTenderHeader(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    const qint64 size = f.size();
    // The magic and the four CRC bytes after it at the least.
    if (size < kPackedTenderMagicSize + 4 || f.read(kPackedTenderMagicSize) != QByteArrayView(kPackedTenderMagic))
        return std::nullopt;
    std::array<unsigned char, kHeaderBuffer> header{};
    // The version is read alone first because it decides how many bytes follow.
    const QByteArray word = f.read(2);
    std::memcpy(header.data(), word.constData(), static_cast<size_t>(word.size()));
    const int version = qFromLittleEndian<quint16>(header.data());
    const qint64 want = PackedHeaderSize(version) - 2;
    const QByteArray rest = f.read(want);
    // At most 110 bytes arrive, which fits behind the version word. In a file that ends early the
    // missing bytes stay zero, and so do the ranges they belong to.
    std::memcpy(header.data() + 2, rest.constData(), static_cast<size_t>(rest.size()));

    TPackedTenderHeader h;
    h.version = static_cast<std::uint16_t>(version);
    h.fileSize = size;
    const unsigned char* r = header.data() + PackedRangesOffset(version);
    h.body = {ReadInt64(r), ReadInt64(r + 8)};
    h.text2 = {ReadInt64(r + kRangeBytes), ReadInt64(r + kRangeBytes + 8)};
    h.text3 = {ReadInt64(r + 2 * kRangeBytes), ReadInt64(r + 2 * kRangeBytes + 8)};
    std::array<unsigned char, 4> crc{};
    // The checksum is found from the end of the file, independent of the ranges in the header.
    if (!f.seek(size - 4) || f.read(reinterpret_cast<char*>(crc.data()), 4) != 4)
        return std::nullopt;
    h.storedCrc = qFromLittleEndian<quint32>(crc.data());
    return h;
}

// Reads the whole file, so the cost grows with its size. The ranges play no part in the answer; a
// caller that uses them has to check them against the file.
bool IsPackedTender(const QString& path) {
    const auto h = ReadPackedTenderHeader(path);
    if (!h)
        return false;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const auto crc = StreamCrc(f, h->fileSize - 4);
    return crc && *crc == h->storedCrc;
}

bool ExtractPackedBody(const QString& path) {
    const auto h = ReadPackedTenderHeader(path);
    if (!h)
        return false;
    const TPackedRange body = h->body;
    // Subtracting avoids the overflow that offset + length could cause, and the test before it
    // keeps the difference from going negative. With a file of 100 bytes and offset 90, length 10
    // passes and 11 does not.
    if (body.offset < 0 || body.length < 0 || body.offset > h->fileSize || body.length > h->fileSize - body.offset)
        return false;
    // Placed beside the container because rename works only within one file system.
    const QString temp = QFileInfo(path).absoluteDir().filePath(GuidToString(NewGuid()) + QStringLiteral(".tmp"));
    const TScratchGuard listed(temp);
    try {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            return false;
        {
            // The inner block closes the new file before it is renamed.
            QFile out(temp);
            if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
                return false;
            CopyRange(in, body.offset, body.length, out, nullptr, temp);
            // flush moves Qt's buffer to the system and fsync moves it to the disk. Both come
            // before the rename, or a crash could leave the container's name on incomplete
            // content.
            if (!out.flush() || ::fsync(out.handle()) != 0)
                throw Error(QStringLiteral("写入“%1”失败").arg(temp));
        }
        // A rename within the folder replaces the file in one step: a failure leaves the container whole.
        if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(path).constData()) != 0)
            throw Error(QStringLiteral("替换“%1”失败").arg(path));
        return true;
    } catch (const Error&) {
        // By now the output file has been closed by unwinding, and the container still stands as
        // it was.
        QFile::remove(temp);
        return false;
    }
}

bool UnpackOtherArchive(const QString& archivePath, const QString& destinationPath, const TUnpackLimits& limits,
                   QString* error) {
    QString why;
    // Always returns false, so that each failure is one return statement; a null `error` just
    // drops the text.
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    const QString source = archivePath.trimmed();
    const QString destination = destinationPath.trimmed();
    if (source.isEmpty() || destination.isEmpty() || !QDir().mkpath(destination))
        return fail(QStringLiteral("无法创建解压文件夹“%1”").arg(destination));
    // Everything is created relative to this descriptor, so the entries go to the same folder even
    // if its path is renamed meanwhile.
    Fd root(::open(QFile::encodeName(destination).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.valid())
        return fail(QStringLiteral("无法打开解压文件夹“%1”").arg(destination));

    // The archive's own sizes are not known before its entries are read: what it writes is bounded by
    // the ratio to the archive's size and by the free space of the disk, both checked as it goes.
    std::int64_t maxBytes = limits.maxTotalBytes;
    const std::int64_t archiveSize = QFileInfo(source).size();
    // With the default limits an archive of 1 MiB may give 200 MiB, one of 100 KiB gets the free
    // 64 MiB, and one of 30 MiB meets the 4 GiB total first. A ratio of zero or less switches this
    // limit off.
    if (limits.maxRatio > 0)
        maxBytes = std::min<std::int64_t>(
            maxBytes, std::max<std::int64_t>(limits.ratioFreeSize, std::int64_t(double(archiveSize) * limits.maxRatio)));
    struct statvfs vfs {};
    if (::statvfs(QFile::encodeName(destination).constData(), &vfs) == 0) {
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize. With 1024 MiB
        // free, 32 MiB and 64 KiB of it are held back below.
        const std::int64_t free = std::int64_t(vfs.f_bavail) * std::int64_t(vfs.f_frsize);
        if (free < archiveSize + (std::int64_t(64) << 10))
            return fail(QStringLiteral("磁盘空间不足：解压“%1”至少需要 %2 MB，“%3”所在的磁盘只剩 %4 MB")
                            .arg(QFileInfo(source).fileName())
                            .arg(QString::number(double(archiveSize + (std::int64_t(64) << 10)) / (1 << 20), 'f', 1))
                            .arg(destination)
                            .arg(free >> 20));
        // A little is kept back, so that the disk never fills up completely.
        maxBytes = std::min<std::int64_t>(maxBytes, std::max<std::int64_t>(0, free - free / 32 - (std::int64_t(64) << 10)));
    }

    // Declared before the archive, so that the archive is freed while this locale is still active.
    Utf8LocaleScope utf8;
    std::unique_ptr<archive, ReadArchiveDeleter> a(archive_read_new());
    if (!a)
        return fail(QStringLiteral("内存不足"));
    SupportReadFormats(a.get());
    if (archive_read_open_filename(a.get(), QFile::encodeName(source).constData(), 1 << 16) != ARCHIVE_OK)
        return fail(QStringLiteral("无法读取压缩包“%1”：%2").arg(source, ArchiveReason(a.get())));
    Unpacker unpacker(a.get(), root.get(), maxBytes, limits);
    int entries = 0;
    // For failures after the first header: it removes what was written and then reports. Earlier
    // failures have written no entries and use `fail` directly.
    const auto undo = [&](const QString& text) {
        unpacker.Undo();
        return fail(text);
    };
    for (;;) {
        archive_entry* entry = nullptr;
        // Also skips whatever the previous entry left unread, such as the data of a device or pipe
        // entry.
        const int r = archive_read_next_header(a.get(), &entry);
        if (r == ARCHIVE_EOF)
            break;
        // A warning (a name that cannot be converted) still yields a usable entry.
        if (r != ARCHIVE_OK && r != ARCHIVE_WARN)
            return undo(QStringLiteral("压缩包“%1”已损坏：%2").arg(source, ArchiveReason(a.get())));
        // Skipped entries count as well. With a limit of 2 the third header ends the unpacking
        // before anything of it is written.
        if (++entries > limits.maxEntries)
            return undo(QStringLiteral("压缩包的条目超过 %1 个").arg(limits.maxEntries));
        if (!unpacker.Entry(entry, why))
            return undo(why);
    }
    // An archive without entries counts as success too.
    return true;
}

bool UnzipWithZip7(const QString& archive, const QString& destination, QString* error) {
    return UnpackOtherArchive(archive, destination, TUnpackLimits{}, error);
}

void MakePackedTender(const QString& bodyArchive, const QString& out, int version, const QString& text2,
                      const QString& text3) {
    // The header stores the version in 16 bits; a larger number would be cut to a different
    // version.
    if (version < 0 || version > 0xFFFF)
        throw Error(QStringLiteral("封包版本 %1 超出范围").arg(version));
    QFile body(bodyArchive);
    if (!body.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法读取“%1”：%2").arg(bodyArchive, body.errorString()));
    const QByteArray t2 = gbk::Encode(text2);
    const QByteArray t3 = gbk::Encode(text3);
    const int headerSize = PackedHeaderSize(version);
    // Body, text2 and text3 follow the header without gaps. In version 2 a body of 1000 bytes
    // starts at 9 + 112 = 121, a text2 of 10 bytes at 1121 and text3 at 1131.
    const qint64 bodyOffset = kPackedTenderMagicSize + headerSize;
    const qint64 bodyLength = body.size();

    std::array<unsigned char, kHeaderBuffer + kRangeBytes> header{};
    qToLittleEndian<quint16>(static_cast<quint16>(version), header.data());
    unsigned char* r = header.data() + PackedRangesOffset(version);
    const std::array<qint64, 6> ranges = {bodyOffset, bodyLength, bodyOffset + bodyLength, t2.size(),
                                          bodyOffset + bodyLength + t2.size(), t3.size()};
    for (size_t i = 0; i < ranges.size(); ++i)
        qToLittleEndian<qint64>(ranges[i], r + 8 * i);
    // The reader takes only the version's header size; what lies past it must be zero to survive.
    for (size_t i = static_cast<size_t>(headerSize); i < header.size(); ++i)
        if (header[i] != 0)
            throw Error(QStringLiteral("第三段文字太长，版本 %1 的封包头放不下").arg(version));

    QSaveFile f(out);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(out, f.errorString()));
    std::uint32_t crc = 0;
    // Writes and checksums in one step, so that the CRC covers exactly the bytes that went out.
    const auto put = [&](QByteArrayView bytes) {
        if (f.write(bytes.data(), bytes.size()) != bytes.size())
            throw Error(QStringLiteral("写入“%1”失败：%2").arg(out, f.errorString()));
        crc = Crc32(bytes, crc);
    };
    put(QByteArrayView(kPackedTenderMagic, kPackedTenderMagicSize));
    put(QByteArrayView(reinterpret_cast<const char*>(header.data()), headerSize));
    // The header already states bodyLength, so a body that has become shorter since then ends in
    // an exception, not in a wrong container.
    CopyRange(body, 0, bodyLength, f, &crc, out);
    put(t2);
    put(t3);
    std::array<unsigned char, 4> tail{};
    qToLittleEndian<quint32>(crc, tail.data());
    // Written without `put`, because the checksum does not cover itself. commit comes last and
    // only then replaces the output.
    if (f.write(reinterpret_cast<const char*>(tail.data()), 4) != 4 || !f.flush() || ::fsync(f.handle()) != 0 ||
        !f.commit())
        throw Error(QStringLiteral("写入“%1”失败：%2").arg(out, f.errorString()));
}

void ZipFolder(const QString& folder, const QString& out, const QList<QPair<QString, QByteArray>>& extra) {
    QList<QPair<QString, QString>> files; // entry name → file path
    const QDir root(folder);
    if (!root.exists())
        throw Error(QStringLiteral("文件夹“%1”不存在").arg(folder));
    // Only files are listed, so an empty folder leaves no trace in the zip. The list is complete
    // before the output is opened, which keeps QSaveFile's temporary file out even when `out` lies
    // inside the folder.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // A link may lead to content outside the folder.
        if (it.fileInfo().isSymLink())
            continue;
        const QString name = root.relativeFilePath(path);
        // Compares the exact text, case included, with "/" between folders; an extra entry spelled
        // differently is added beside the file.
        const bool replaced =
            std::any_of(extra.begin(), extra.end(), [&](const auto& e) { return e.first == name; });
        if (!replaced)
            files.append({name, path});
    }
    // Gives an order by entry name that does not depend on how the file system lists its files.
    // The extra entries follow in the caller's order.
    std::sort(files.begin(), files.end());

    QSaveFile f(out);
    if (!f.open(QIODevice::WriteOnly))
        throw Error(QStringLiteral("无法写入“%1”：%2").arg(out, f.errorString()));
    Utf8LocaleScope utf8;
    std::unique_ptr<archive, WriteArchiveDeleter> a(archive_write_new());
    // libarchive's codes fall with severity: a warning passes, anything below it throws.
    const auto check = [&](int r) {
        if (r < ARCHIVE_WARN)
            throw Error(QStringLiteral("写入“%1”失败：%2").arg(out, QString::fromUtf8(archive_error_string(a.get()))));
    };
    // The format has to be set before the options, which are addressed to its zip writer, and all
    // of it before the archive is opened.
    check(archive_write_set_format_zip(a.get()));
    // No block padding after the central directory: a zip ends with its end record.
    check(archive_write_set_bytes_in_last_block(a.get(), 1));
    check(archive_write_set_options(a.get(), "zip:compression=deflate,zip:hdrcharset=UTF-8"));
    const auto write = [](archive*, void* user, const void* buf, size_t n) -> la_ssize_t {
        auto* file = static_cast<QSaveFile*>(user);
        return file->write(static_cast<const char*>(buf), static_cast<qint64>(n));
    };
    // f is declared before the archive and so outlives it, which this raw pointer relies on. No
    // close callback is given because f is committed further down.
    check(archive_write_open(a.get(), &f, nullptr, write, nullptr));
    // The size goes into the entry's header before the data, so `next` has to deliver that many
    // bytes. An empty piece before then means that the source ended early or could not be read.
    const auto add = [&](const QString& name, qint64 size, const std::function<QByteArray()>& next) {
        std::unique_ptr<archive_entry, EntryDeleter> e(archive_entry_new());
        archive_entry_set_pathname_utf8(e.get(), name.toUtf8().constData());
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_perm(e.get(), 0644);
        archive_entry_set_size(e.get(), size);
        archive_entry_set_mtime(e.get(), QDateTime::currentSecsSinceEpoch(), 0);
        check(archive_write_header(a.get(), e.get()));
        for (qint64 left = size; left > 0;) {
            const QByteArray piece = next();
            if (piece.isEmpty())
                throw Error(QStringLiteral("读取“%1”失败").arg(name));
            // A short count is treated as fatal too, since the entry would not hold what was
            // handed over.
            if (archive_write_data(a.get(), piece.constData(), static_cast<size_t>(piece.size())) != piece.size())
                check(ARCHIVE_FATAL);
            left -= piece.size();
        }
    };
    for (const auto& [name, path] : files) {
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly))
            throw Error(QStringLiteral("无法读取“%1”：%2").arg(path, in.errorString()));
        add(name, in.size(), [&] { return in.read(kChunk); });
    }
    for (const auto& entry : extra) {
        const QByteArray& bytes = entry.second;
        bool given = false;
        add(entry.first, bytes.size(), [&] {
            // The first call hands over the whole content and the next one nothing. For empty
            // content the loop in `add` does not call it at all.
            given = !given;
            return given ? bytes : QByteArray();
        });
    }
    // Writes the central directory through the callback, so it must come before the flush and the
    // commit.
    check(archive_write_close(a.get()));
    if (!f.flush() || ::fsync(f.handle()) != 0 || !f.commit())
        throw Error(QStringLiteral("写入“%1”失败：%2").arg(out, f.errorString()));
}

} // namespace ruvo
