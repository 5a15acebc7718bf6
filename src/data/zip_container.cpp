/*
 * Reads and writes zip archives whose records carry the program's own signatures, and leaves
 * compression and encryption to libzip. WalkZip maps the records by following the structure; with
 * that map WriteSignatures patches a finished file, and SwappedView shows libzip the standard
 * signatures while it reads. ProgramZip joins the open file, the view and the checked entries, and
 * listing, reading, verifying and extracting all start from it. Writing and extracting both work
 * in a scratch place beside the target and move the result into place at the end. Failures are
 * thrown as Error with a text for the user.
 */
#include "zip_container.h"

#include "atomic_file.h"
#include "block_deflate.h"
#include "error.h"
#include "gbk_codec.h"
#include "scratch_files.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QStringDecoder>

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ruvo {
namespace {

constexpr char kStdLocal[4] = {'P', 'K', 3, 4};
constexpr char kStdCentral[4] = {'P', 'K', 1, 2};
constexpr char kStdEnd[4] = {'P', 'K', 5, 6};

// Sizes of the fixed parts only; names, extra fields and comments follow them with lengths of
// their own.
constexpr std::uint64_t kEndRecordSize = 22;
constexpr std::uint64_t kCentralHeaderSize = 46;
constexpr std::uint64_t kLocalHeaderSize = 30;
// The comment length is a 16-bit field, so no comment can be longer.
constexpr std::uint64_t kMaxComment = 0xFFFF;
// Past these sizes libzip would write ZIP64 records, which the signature layer does not carry.
constexpr std::uint64_t kMaxArchiveBytes = 0xFFFFFFFFull - (64ull << 20);

// Four bytes are used through each pointer. The standard arrays have no terminating zero, so these
// must not be treated as C strings.
struct SignatureSet {
    const char* local;
    const char* central;
    const char* end;
};

SignatureSet SignaturesOf(TZipSignatures s) {
    if (s == TZipSignatures::Program)
        return {kZipLocalSignature, kZipCentralSignature, kZipEndSignature};
    return {kStdLocal, kStdCentral, kStdEnd};
}

// Zip numbers are little-endian: the bytes 34 12 (hex) give 0x1234. Putting them together byte by
// byte works at any alignment and on any host byte order.
std::uint16_t U16(const unsigned char* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
std::uint32_t U32(const unsigned char* p) {
    return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}

QString Damaged(const QString& path, const QString& why) {
    return QStringLiteral("文件“%1”不是有效的压缩包或已损坏：%2").arg(QFileInfo(path).fileName(), why);
}

// A file descriptor closed on scope exit.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// pread may deliver less than was asked, hence the loop. The end of the file counts as a failure,
// so on return the buffer is filled completely. The descriptor's own position does not move.
void PreadExact(int fd, void* buf, std::size_t n, std::uint64_t off, const QString& path) {
    auto* p = static_cast<char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pread(fd, p, n, static_cast<off_t>(off));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处读取失败").arg(off)));
        p += r;
        off += std::uint64_t(r);
        n -= std::size_t(r);
    }
}

void PwriteExact(int fd, const void* buf, std::size_t n, std::uint64_t off, const QString& path) {
    const auto* p = static_cast<const char*>(buf);
    while (n > 0) {
        const ssize_t r = ::pwrite(fd, p, n, static_cast<off_t>(off));
        if (r < 0 && errno == EINTR)
            continue;
        // A result of zero sets no errno, so it is reported as a full disk.
        if (r <= 0)
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(path, SystemErrorText(r < 0 ? errno : ENOSPC)));
        p += r;
        off += std::uint64_t(r);
        n -= std::size_t(r);
    }
}

// Where the record signatures of an archive sit, found by following its structure.
struct ZipLayout {
    // Offsets from the start of the file. `central` keeps the order of the directory while `local`
    // is sorted by position, so equal indexes need not mean the same entry.
    std::uint64_t endPos = 0;
    std::vector<std::uint64_t> central;
    std::vector<std::uint64_t> local;
};

// Goes from the end record to the directory and from there to the local headers. Apart from the
// end record nothing is searched for, because signature bytes can also occur by chance inside
// compressed data. `sig` must be the set the file carries now; a deviation from the expected
// structure throws.
ZipLayout WalkZip(int fd, const QString& path, const SignatureSet& sig, int maxEntries) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw Error(Damaged(path, QStringLiteral("无法读取文件大小")));
    const std::uint64_t size = std::uint64_t(st.st_size);
    if (size < kEndRecordSize)
        throw Error(Damaged(path, QStringLiteral("文件太短（%1 字节）").arg(size)));

    // The end record is the one whose comment length reaches exactly to the end of the file.
    const std::uint64_t tailLen = std::min<std::uint64_t>(size, kEndRecordSize + kMaxComment);
    // At most 65557 bytes are read, 22 for the record and 65535 for its comment; the record cannot
    // begin before that.
    std::vector<unsigned char> tail(tailLen);
    PreadExact(fd, tail.data(), tail.size(), size - tailLen, path);
    std::int64_t found = -1;
    // Scans backwards from the last place where the record fits. For a 100-byte archive without a
    // comment, i starts at 78 and 78 + 22 + 0 = 100 matches at once. Signature bytes inside a
    // comment are passed over unless their length field happens to fit too.
    for (std::int64_t i = std::int64_t(tailLen - kEndRecordSize); i >= 0; --i) {
        const unsigned char* p = tail.data() + i;
        if (std::memcmp(p, sig.end, 4) == 0 && std::uint64_t(i) + kEndRecordSize + U16(p + 20) == tailLen) {
            found = i;
            break;
        }
    }
    if (found < 0)
        throw Error(Damaged(path, QStringLiteral("找不到目录结束记录")));
    ZipLayout layout;
    // `found` counts from the start of the tail; this makes it a position in the file.
    layout.endPos = size - tailLen + std::uint64_t(found);
    const unsigned char* e = tail.data() + found;
    const std::uint16_t disk = U16(e + 4), cdDisk = U16(e + 6), onDisk = U16(e + 8), count = U16(e + 10);
    const std::uint32_t cdSize = U32(e + 12), cdOffset = U32(e + 16);
    // These all-ones values are how the format says that the real number stands in a ZIP64 record.
    if (count == 0xFFFF || cdSize == 0xFFFFFFFFu || cdOffset == 0xFFFFFFFFu)
        throw Error(QStringLiteral("文件“%1”是 ZIP64 格式（超过 4 GiB 或 65535 个条目），不受支持")
                        .arg(QFileInfo(path).fileName()));
    if (disk != 0 || cdDisk != 0 || onDisk != count)
        throw Error(Damaged(path, QStringLiteral("分卷压缩包不受支持")));
    if (count > maxEntries)
        throw Error(QStringLiteral("文件“%1”包含 %2 个条目，超过上限 %3").arg(QFileInfo(path).fileName()).arg(count).arg(maxEntries));
    // The directory must end exactly where the end record begins. That also refuses archives with
    // data put in front of them, as all offsets would be shifted. The sum is formed in 64 bits, so
    // two large 32-bit fields cannot wrap round to a fitting value.
    if (std::uint64_t(cdOffset) + cdSize != layout.endPos)
        throw Error(Damaged(path, QStringLiteral("偏移 %1 处的目录结束记录与中央目录不符").arg(layout.endPos)));

    struct Local {
        std::uint64_t offset, compressed;
    };
    std::vector<Local> locals;
    locals.reserve(count);
    layout.central.reserve(count);
    std::uint64_t p = cdOffset;
    const std::uint64_t cdEnd = layout.endPos;
    unsigned char h[kCentralHeaderSize];
    for (int i = 0; i < count; ++i) {
        // Checked before the read, so a count that is too high cannot make the walk take the end
        // record for a directory record.
        if (p + kCentralHeaderSize > cdEnd)
            throw Error(Damaged(path, QStringLiteral("中央目录在偏移 %1 处提前结束").arg(p)));
        PreadExact(fd, h, sizeof h, p, path);
        if (std::memcmp(h, sig.central, 4) != 0)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处不是中央目录记录").arg(p)));
        const std::uint32_t csize = U32(h + 20), usize = U32(h + 24), offset = U32(h + 42);
        if (csize == 0xFFFFFFFFu || usize == 0xFFFFFFFFu || offset == 0xFFFFFFFFu)
            throw Error(QStringLiteral("文件“%1”是 ZIP64 格式（超过 4 GiB），不受支持").arg(QFileInfo(path).fileName()));
        if (U16(h + 34) != 0)
            throw Error(Damaged(path, QStringLiteral("分卷压缩包不受支持")));
        layout.central.push_back(p);
        locals.push_back({offset, csize});
        // Name, extra field and comment follow the fixed part. With a name of 8 bytes and nothing
        // else the next record starts 46 + 8 = 54 bytes further on.
        p += kCentralHeaderSize + U16(h + 28) + U16(h + 30) + U16(h + 32);
        if (p > cdEnd)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处的中央目录记录越界").arg(layout.central.back())));
    }
    // Together with the loop this makes the counted records fill the directory exactly, with no
    // unread bytes left in it.
    if (p != cdEnd)
        throw Error(Damaged(path, QStringLiteral("中央目录长度与记录数不符")));

    // Local headers in file order; the data of one (with its data descriptor, if any) must end
    // before the next begins, which also refuses entries that share their data.
    std::sort(locals.begin(), locals.end(), [](const Local& a, const Local& b) { return a.offset < b.offset; });
    layout.local.reserve(locals.size());
    unsigned char l[kLocalHeaderSize];
    for (std::size_t i = 0; i < locals.size(); ++i) {
        const std::uint64_t off = locals[i].offset;
        // An entry may reach up to the next local header, the last one up to the directory. With
        // headers at 0 and 100 and the directory at 250, the first must end by 100 and the second
        // by 250. Two directory records pointing at the same header give a limit equal to the
        // offset, which fails the next test.
        const std::uint64_t limit = i + 1 < locals.size() ? locals[i + 1].offset : std::uint64_t(cdOffset);
        if (off + kLocalHeaderSize > limit)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处的文件头越界或与其他条目重叠").arg(off)));
        PreadExact(fd, l, sizeof l, off, path);
        if (std::memcmp(l, sig.local, 4) != 0)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处不是文件头").arg(off)));
        // The compressed size comes from the directory, since a local header may hold zero there
        // when a data descriptor follows the data. The name and extra lengths come from the local
        // header, because they can differ from those in the directory. Space left before the limit
        // is accepted, as a descriptor may occupy it.
        if (off + kLocalHeaderSize + U16(l + 26) + U16(l + 28) + locals[i].compressed > limit)
            throw Error(Damaged(path, QStringLiteral("偏移 %1 处条目的数据越界或与其他条目重叠").arg(off)));
        layout.local.push_back(off);
    }
    return layout;
}

// Only the four signature bytes of each record change. Lengths and offsets stay as they are, so
// the layout remains valid afterwards. The positions must come from WalkZip on this same file.
void WriteSignatures(int fd, const QString& path, const ZipLayout& layout, const SignatureSet& to) {
    for (std::uint64_t off : layout.local)
        PwriteExact(fd, to.local, 4, off, path);
    for (std::uint64_t off : layout.central)
        PwriteExact(fd, to.central, 4, off, path);
    PwriteExact(fd, to.end, 4, layout.endPos, path);
}

int OpenForReading(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(path, SystemErrorText(errno)));
    return fd;
}

// A read-only libzip source over a program-signature archive that shows the standard signatures at the
// walked record positions, so libzip reads the file where it lies without a converted copy.
struct SwappedView {
    // Borrowed from ProgramZip, which closes it after the archive has been discarded.
    int fd = -1;
    std::uint64_t size = 0;
    std::uint64_t pos = 0;
    std::vector<std::pair<std::uint64_t, const char*>> patches; // sorted by position
    zip_error_t error{};

    SwappedView() { zip_error_init(&error); }
    ~SwappedView() { zip_error_fini(&error); }
    SwappedView(const SwappedView&) = delete;
    SwappedView& operator=(const SwappedView&) = delete;

    void Patch(char* buf, std::uint64_t start, std::uint64_t n) const {
        // A read can begin inside a signature, so records starting up to three bytes earlier
        // matter as well. With a signature at 98 and a read starting at 100, the search begins at
        // 97 and the signature's last two bytes go to buf[0] and buf[1].
        const std::uint64_t from = start >= 3 ? start - 3 : 0;
        auto it = std::lower_bound(patches.begin(), patches.end(), from,
                                   [](const auto& a, std::uint64_t v) { return a.first < v; });
        for (; it != patches.end() && it->first < start + n; ++it)
            for (int k = 0; k < 4; ++k) {
                const std::uint64_t at = it->first + std::uint64_t(k);
                if (at >= start && at < start + n)
                    buf[at - start] = it->second[k];
            }
    }

    // libzip calls this for every operation on the source. A failure returns -1 and leaves its
    // reason in `error`, which libzip then fetches with ZIP_SOURCE_ERROR.
    static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* v = static_cast<SwappedView*>(state);
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            v->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            if (v->pos >= v->size)
                return 0;
            const std::uint64_t n = std::min<std::uint64_t>(len, v->size - v->pos);
            ssize_t r;
            do
                r = ::pread(v->fd, data, n, static_cast<off_t>(v->pos));
            while (r < 0 && errno == EINTR);
            if (r < 0) {
                zip_error_set(&v->error, ZIP_ER_READ, errno);
                return -1;
            }
            // Patched by the number of bytes really read, since the rest of the buffer is not
            // filled.
            v->Patch(static_cast<char*>(data), v->pos, std::uint64_t(r));
            v->pos += std::uint64_t(r);
            return r;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = v->size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&v->error, data, len);
        // Nothing is released here, because the view belongs to ProgramZip and not to libzip.
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            // Works out the new position from the kind of seek in `data`, and sets the error when
            // it would lie outside the file.
            const zip_int64_t to = zip_source_seek_compute_offset(v->pos, v->size, data, len, &v->error);
            if (to < 0)
                return -1;
            v->pos = std::uint64_t(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return zip_int64_t(v->pos);
        case ZIP_SOURCE_SUPPORTS:
            // Seek and tell have to be offered, as libzip looks for the directory at the end of
            // the archive first. The -1 closes the argument list.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&v->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// UTF-8 is tried first, whatever the archive says about its names. Bytes that are not valid UTF-8
// are taken as GBK; plain ASCII names read the same both ways.
QString DecodeName(const char* raw) {
    const QByteArray bytes(raw);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8.decode(bytes);
    if (!utf8.hasError())
        return s;
    return gbk::Decode(bytes);
}

// `system` is the errno that goes with the code and is used only by the cases about file
// operations.
QString LibzipMessage(int code, int system = 0) {
    switch (code) {
    case ZIP_ER_WRONGPASSWD: return QStringLiteral("密码错误");
    case ZIP_ER_NOPASSWD: return QStringLiteral("文件已加密，需要密码");
    case ZIP_ER_CRC: return QStringLiteral("CRC 校验错误，文件已损坏或密码错误");
    case ZIP_ER_COMPNOTSUPP: return QStringLiteral("不支持的压缩方式");
    case ZIP_ER_ENCRNOTSUPP: return QStringLiteral("不支持的加密方式");
    case ZIP_ER_INCONS: return QStringLiteral("压缩包结构不一致");
    case ZIP_ER_NOZIP: return QStringLiteral("不是压缩包");
    case ZIP_ER_ZLIB: return QStringLiteral("压缩数据已损坏");
    case ZIP_ER_EOF: return QStringLiteral("文件提前结束，已损坏");
    case ZIP_ER_MEMORY: return QStringLiteral("内存不足");
    case ZIP_ER_READ: return QStringLiteral("读取失败：%1").arg(SystemErrorText(system));
    case ZIP_ER_WRITE: return QStringLiteral("写入失败：%1").arg(SystemErrorText(system));
    case ZIP_ER_OPEN: return QStringLiteral("无法打开文件：%1").arg(SystemErrorText(system));
    case ZIP_ER_TMPOPEN: return QStringLiteral("无法创建临时文件：%1").arg(SystemErrorText(system));
    case ZIP_ER_RENAME: return QStringLiteral("无法重命名临时文件：%1").arg(SystemErrorText(system));
    case ZIP_ER_CLOSE: return QStringLiteral("关闭文件失败：%1").arg(SystemErrorText(system));
    case ZIP_ER_SEEK: return QStringLiteral("定位失败：%1").arg(SystemErrorText(system));
    default: {
        zip_error_t e;
        zip_error_init_with_code(&e, code);
        // The text may belong to the error object, so it is copied into the QString before
        // zip_error_fini.
        QString s = QString::fromUtf8(zip_error_strerror(&e));
        zip_error_fini(&e);
        // A text that is empty or breaks off after a colon tells the user nothing, so the code
        // number is shown instead.
        if (s.trimmed().endsWith(QLatin1Char(':')) || s.isEmpty())
            s = QStringLiteral("压缩库错误 %1").arg(code);
        return s;
    }
    }
}

QString LibzipMessage(zip_error_t* error) {
    return LibzipMessage(zip_error_code_zip(error), zip_error_code_system(error));
}

struct Entry {
    // `name` keeps the spelling of the archive for lookups and messages, while `path` is the
    // cleaned form used on disk. An entry named "a/./b.txt" keeps that name but is extracted to
    // "a/b.txt".
    zip_uint64_t index = 0;
    QString name;
    QString path; // relative path to extract to; folders without the trailing '/'
    bool isDirectory = false;
    bool encrypted = false;
    // As recorded in the directory; CopyEntry holds the bytes that come out against it.
    std::uint64_t size = 0;
    std::uint64_t compressedSize = 0;
};

struct ZipDiscard {
    void operator()(zip_t* za) const { zip_discard(za); }
};

// An opened program-signature archive whose entries passed the checks.
class ProgramZip {
public:
    // The order matters: the walk must accept the file before libzip sees it, and the view needs
    // the walked positions before the source is opened. A throw at a later step lets the members
    // already built release what they hold.
    ProgramZip(const QString& path, const TZipLimits& limits) : path_(path), fd_(OpenForReading(path)) {
        const ZipLayout layout = WalkZip(fd_.get(), path, SignaturesOf(TZipSignatures::Program), limits.maxEntries);
        struct stat st {};
        if (::fstat(fd_.get(), &st) != 0)
            throw Error(Damaged(path, QStringLiteral("无法读取文件大小")));
        view_ = std::make_unique<SwappedView>();
        view_->fd = fd_.get();
        view_->size = std::uint64_t(st.st_size);
        for (std::uint64_t off : layout.local)
            view_->patches.emplace_back(off, kStdLocal);
        for (std::uint64_t off : layout.central)
            view_->patches.emplace_back(off, kStdCentral);
        view_->patches.emplace_back(layout.endPos, kStdEnd);
        // Patch finds its first record by binary search, which needs this order.
        std::sort(view_->patches.begin(), view_->patches.end());

        zip_error_t err;
        zip_error_init(&err);
        // libzip keeps the address of the view for as long as the archive is open. The view lives
        // on the heap so that this address stays fixed.
        zip_source_t* src = zip_source_function_create(&SwappedView::Callback, view_.get(), &err);
        if (!src) {
            const QString why = QString::fromUtf8(zip_error_strerror(&err));
            zip_error_fini(&err);
            throw Error(Damaged(path, why));
        }
        // ZIP_CHECKCONS adds libzip's own comparison of the local headers with the directory.
        za_.reset(zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, &err));
        if (!za_) {
            // A successful open hands the source over to the archive; after a failure it still
            // belongs to the caller and has to be freed here.
            zip_source_free(src);
            const QString why = LibzipMessage(&err);
            zip_error_fini(&err);
            throw Error(Damaged(path, why));
        }
        zip_error_fini(&err);
        // libzip finds its end record on its own; it must be the one walked above.
        if (zip_get_num_entries(za(), 0) != zip_int64_t(layout.central.size()))
            throw Error(Damaged(path, QStringLiteral("目录记录数不一致")));
        ReadEntries(limits);
    }

    zip_t* za() const { return za_.get(); }
    const std::vector<Entry>& entries() const { return entries_; }
    const QString& path() const { return path_; }

    QString ErrorOfArchive() const { return LibzipMessage(zip_get_error(za())); }

private:
    // Checks all entries before a caller gets to read any of them, so one refused entry rejects
    // the archive while nothing has been extracted yet.
    void ReadEntries(const TZipLimits& limits) {
        zip_t* za = this->za();
        const zip_int64_t n = zip_get_num_entries(za, 0);
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < n; ++i) {
            zip_stat_t st;
            // The raw name bytes are asked for, since libzip would otherwise convert them by its
            // own rules before DecodeName sees them.
            if (zip_stat_index(za, zip_uint64_t(i), ZIP_FL_ENC_RAW, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
                throw Error(Damaged(path_, QStringLiteral("第 %1 个条目无法读取").arg(i + 1)));
            Entry e;
            e.index = zip_uint64_t(i);
            e.name = DecodeName(st.name);
            e.size = st.size;
            e.compressedSize = st.comp_size;
            e.encrypted = st.encryption_method != ZIP_EM_NONE;
            const QString normalised = QString(e.name).replace(QLatin1Char('\\'), QLatin1Char('/'));
            e.isDirectory = normalised.endsWith(QLatin1Char('/'));
            e.path = SafeEntryPath(e.name);
            // A name that cleans down to nothing, such as "./", gives an empty path too and is
            // refused in the same way.
            if (e.path.isEmpty())
                throw Error(QStringLiteral("文件“%1”中的条目“%2”的路径不安全（绝对路径、盘符或“..”），已拒绝解压")
                                .arg(QFileInfo(path_).fileName(), e.name));
            zip_uint8_t opsys = 0;
            zip_uint32_t attr = 0;
            if (zip_file_get_external_attributes(za, e.index, 0, &opsys, &attr) == 0 && opsys == ZIP_OPSYS_UNIX) {
                // On Unix the file mode stands in the upper 16 bits. An attribute of 0xA1FF0000
                // gives 0xA1FF, octal 120777, whose type part 120000 marks a symbolic link.
                const std::uint32_t type = (attr >> 16) & S_IFMT;
                if (type == S_IFLNK)
                    throw Error(QStringLiteral("文件“%1”中的条目“%2”是符号链接，已拒绝解压")
                                    .arg(QFileInfo(path_).fileName(), e.name));
                if (type == S_IFDIR)
                    e.isDirectory = true;
            }
            if (e.isDirectory && e.size != 0)
                throw Error(Damaged(path_, QStringLiteral("文件夹条目“%1”带有数据").arg(e.name)));
            total += e.size;
            // Tested after each addition. WalkZip lets through only sizes below 4 GiB and fewer
            // than 65535 entries, so the 64-bit sum cannot overflow.
            if (total > limits.maxTotalSize)
                throw Error(QStringLiteral("文件“%1”解压后的大小超过上限 %2 字节")
                                .arg(QFileInfo(path_).fileName())
                                .arg(limits.maxTotalSize));
            entries_.push_back(std::move(e));
        }
        totalSize_ = total;
    }

public:
    std::uint64_t totalSize() const { return totalSize_; }

private:
    QString path_;
    // Members are destroyed in reverse order of declaration: the archive goes first, then the view
    // it reads through, then the descriptor below both. Moving za_ above either of them would
    // break this.
    Fd fd_;
    std::unique_ptr<SwappedView> view_; // read by za_ until it is discarded
    std::unique_ptr<zip_t, ZipDiscard> za_;
    std::vector<Entry> entries_;
    std::uint64_t totalSize_ = 0;
};

// Passes on percentages only when they rise, so several stages can share one reporter without the
// display going back. The callback is held by reference and must outlive the reporter.
class ProgressReporter {
public:
    ProgressReporter(const TZipProgress& cb, std::uint64_t total) : cb_(cb), total_(total) {}
    void Advance(std::uint64_t n) {
        done_ += n;
        // 50 bytes done of 200 give 25. A total of zero would divide by zero and counts as 0
        // percent; the upper limit covers files that grew after they were measured.
        Report(total_ == 0 ? 0 : int(std::min<std::uint64_t>(100, done_ * 100 / total_)));
    }
    void Report(int percent) {
        if (cb_ && percent > last_) {
            last_ = percent;
            cb_(percent);
        }
    }

private:
    const TZipProgress& cb_;
    std::uint64_t total_;
    std::uint64_t done_ = 0;
    // Starts below zero so that a first report of 0 still gets through.
    int last_ = -1;
};

// Opens one entry for reading; throws with the reason for the user.
zip_file_t* OpenEntry(const ProgramZip& z, const Entry& e, const QByteArray& password) {
    // With a null password libzip refuses an encrypted entry with ZIP_ER_NOPASSWD, for which
    // LibzipMessage has a clear text.
    zip_file_t* f = zip_fopen_index_encrypted(z.za(), e.index, 0, password.isEmpty() ? nullptr : password.constData());
    if (!f)
        throw Error(QStringLiteral("无法解压“%1”中的“%2”：%3").arg(QFileInfo(z.path()).fileName(), e.name, z.ErrorOfArchive()));
    return f;
}

// Streams one entry to `sink`, checking its length against the directory.
template <typename Sink>
void CopyEntry(const ProgramZip& z, const Entry& e, const QByteArray& password, std::vector<char>& buffer, Sink&& sink) {
    // From here on a failure is kept in `failure` and thrown only at the end, so that the entry is
    // closed first. The sink returns false to stop, and must leave errno set for the message.
    zip_file_t* f = OpenEntry(z, e, password);
    std::uint64_t got = 0;
    QString failure;
    for (;;) {
        const zip_int64_t r = zip_fread(f, buffer.data(), buffer.size());
        if (r < 0) {
            failure = LibzipMessage(zip_file_get_error(f));
            break;
        }
        if (r == 0)
            break;
        got += std::uint64_t(r);
        // Tested before the block goes to the sink, so the sink receives at most the recorded size
        // even if the data would inflate to more.
        if (got > e.size) {
            failure = QStringLiteral("解压后的长度超过记录的 %1 字节").arg(e.size);
            break;
        }
        if (!sink(buffer.data(), std::size_t(r))) {
            // The beginning of this text is compared further down to tell write failures from
            // wrong passwords, so both places must change together.
            failure = QStringLiteral("写入失败：%1").arg(SystemErrorText(errno));
            break;
        }
    }
    if (failure.isEmpty() && got != e.size)
        failure = QStringLiteral("解压后的长度 %1 与记录的 %2 字节不符").arg(got).arg(e.size);
    // Closing can still report an error of its own. It is used only when no earlier failure
    // explains more.
    const int closeCode = zip_fclose(f);
    if (failure.isEmpty() && closeCode != 0)
        failure = LibzipMessage(closeCode);
    // The standard zip encryption checks a password against one byte only: one wrong
    // password in 256 gets past it and shows up as garbage for the inflater instead.
    if (!failure.isEmpty() && e.encrypted && !failure.startsWith(QStringLiteral("写入失败")))
        failure = QStringLiteral("密码错误或文件已损坏（%1）").arg(failure);
    if (!failure.isEmpty())
        throw Error(QStringLiteral("无法解压“%1”中的“%2”：%3").arg(QFileInfo(z.path()).fileName(), e.name, failure));
}

// write may take only part of the bytes, hence the loop. After an error errno is left as it is,
// because the callers build their message from it.
bool WriteAll(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        const ssize_t w = ::write(fd, p, n);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        p += w;
        n -= std::size_t(w);
    }
    return true;
}

// True when no existing component below `root` on the way to `rel` is a symbolic link, so that a
// rename into the destination cannot be led elsewhere.
bool NoLinksOnTheWay(const QString& root, const QString& rel) {
    // For "a/b.txt" this looks at root/a and then at root/a/b.txt, so the last component is
    // checked as well. The root itself is not.
    QString at = root;
    for (const QString& part : rel.split(QLatin1Char('/'))) {
        at += QLatin1Char('/') + part;
        struct stat st {};
        if (::lstat(QFile::encodeName(at).constData(), &st) != 0)
            return true; // nothing further exists yet
        if (S_ISLNK(st.st_mode))
            return false;
    }
    return true;
}

// Adds to the staged folder, as hard links (copies where links cannot be made), the files of the
// existing destination that the archive does not replace. False when the destination holds what
// cannot be carried over that way (a link, a file where a folder is staged).
bool MergeOldFiles(const QString& dest, const QString& stage) {
    // A folder is met before its contents, so its counterpart in the stage exists by the time its
    // files are linked. Links to folders are not followed.
    QDirIterator it(dest, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString rel = QDir(dest).relativeFilePath(from);
        const QString to = stage + QLatin1Char('/') + rel;
        struct stat st {};
        // lstat looks at the link itself; stat would report the type of what it points to.
        if (::lstat(QFile::encodeName(from).constData(), &st) != 0 || S_ISLNK(st.st_mode))
            return false;
        struct stat staged {};
        const bool exists = ::lstat(QFile::encodeName(to).constData(), &staged) == 0;
        if (S_ISDIR(st.st_mode)) {
            // A file that the archive puts where the destination has a folder cannot be merged;
            // the caller then goes on to its file-by-file way.
            if (exists && !S_ISDIR(staged.st_mode))
                return false;
            if (!exists && ::mkdir(QFile::encodeName(to).constData(), st.st_mode & 07777) != 0)
                return false;
        } else if (!exists) {
            // A hard link costs no extra space and leaves the old folder complete. Files that are
            // already staged are not touched, so the archive's version wins.
            if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
                !QFile::copy(from, to))
                return false;
        } else if (S_ISDIR(staged.st_mode)) {
            return false;
        }
    }
    struct stat st {};
    // The stage is about to take the place of the destination, so it takes over that folder's mode
    // too.
    if (::stat(QFile::encodeName(dest).constData(), &st) == 0)
        ::chmod(QFile::encodeName(stage).constData(), st.st_mode & 07777);
    return true;
}

// Swaps two folders in one step; false where the file system cannot.
bool ExchangeFolders(const QString& a, const QString& b) {
    // Both paths must exist and lie on one file system, which is why the stage is made beside the
    // destination. At no moment is either name missing.
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
}

// A deflated form handed to libzip as it is, with its CRC and sizes.
struct Precompressed {
    // Shared ownership keeps the deflated bytes alive until libzip has read them, even if the
    // other holders let go.
    std::shared_ptr<const TDeflatedFile> form;
    time_t mtime = 0;
    std::uint64_t pos = 0;
    zip_error_t error{};

    Precompressed() { zip_error_init(&error); }
    ~Precompressed() { zip_error_fini(&error); }
    Precompressed(const Precompressed&) = delete;
    Precompressed& operator=(const Precompressed&) = delete;

    static zip_int64_t Callback(void* state, void* data, zip_uint64_t len, zip_source_cmd_t cmd) {
        auto* p = static_cast<Precompressed*>(state);
        const QByteArray& bytes = p->form->data;
        switch (cmd) {
        case ZIP_SOURCE_OPEN:
            p->pos = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            // `pos` never passes the size of the data, so the subtraction cannot wrap; at the end
            // n is 0, which tells libzip that the data is finished.
            const std::uint64_t n = std::min<std::uint64_t>(len, std::uint64_t(bytes.size()) - p->pos);
            std::memcpy(data, bytes.constData() + p->pos, n);
            p->pos += n;
            return zip_int64_t(n);
        }
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_STAT: {
            auto* st = static_cast<zip_stat_t*>(data);
            zip_stat_init(st);
            st->size = p->form->size;
            // As the method is given as deflate, with CRC and both sizes valid, libzip takes the
            // bytes over without compressing them again. The plain size and the CRC must belong to
            // the uncompressed file, or the entry would fail its check on extraction.
            st->comp_size = std::uint64_t(bytes.size());
            st->comp_method = ZIP_CM_DEFLATE;
            st->encryption_method = ZIP_EM_NONE;
            st->crc = zip_uint32_t(p->form->crc);
            st->mtime = p->mtime;
            st->valid |= ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_ENCRYPTION_METHOD |
                         ZIP_STAT_CRC | ZIP_STAT_MTIME;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&p->error, data, len);
        case ZIP_SOURCE_SUPPORTS:
            // Seeking is not offered: the data is read from front to back, and another pass starts
            // with ZIP_SOURCE_OPEN, which resets `pos`.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&p->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Below this size libzip deflates a file itself, on the calling thread.
constexpr std::uint64_t kParallelDeflateFrom = 2u << 20;

// The deflated form of a large file, made on several threads; null when the file is small or could not
// be read (libzip then reads it itself and says why).
std::shared_ptr<const TDeflatedFile> DeflateInParallel(const QString& path, ProgressReporter& reporter) {
    const Fd fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0 || std::uint64_t(st.st_size) < kParallelDeflateFrom)
        return nullptr;
    TBlockDeflater deflater;
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t r = ::read(fd.get(), buffer.data(), buffer.size());
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            return nullptr;
        if (r == 0)
            break;
        deflater.Append(buffer.data(), std::size_t(r));
        reporter.Advance(std::uint64_t(r));
    }
    // A file whose length changed while it was read gives a form that does not match its first
    // measurement. That form is dropped and libzip reads the file afresh.
    return deflater.Size() == std::uint64_t(st.st_size) ? deflater.Finish() : nullptr;
}

// Turns libzip's fraction into percent: 0.5 becomes 50. Deflating beforehand has often moved the
// reporter on already; if it stands at 80, the 50 is ignored and the display waits until the
// closing passes 80.
struct CloseProgress {
    ProgressReporter* reporter;
    static void Callback(zip_t*, double fraction, void* state) {
        static_cast<CloseProgress*>(state)->reporter->Report(int(fraction * 100));
    }
};

} // namespace

// Gives the cleaned relative path, or an empty string for a name that is refused. "a//b/./c"
// becomes "a/b/c". "a/../b" is refused although it would stay inside, since ".." is not resolved
// at all.
QString SafeEntryPath(const QString& entryName) {
    QString n = entryName;
    n.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (n.isEmpty() || n.startsWith(QLatin1Char('/')) || n.contains(QChar(0)))
        return {};
    // Refuses "C:/x" and also "C:x", which on Windows is relative to the current folder of that
    // drive.
    if (n.size() >= 2 && n[1] == QLatin1Char(':') && n[0].isLetter())
        return {};
    QStringList parts;
    for (const QString& part : n.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == u"..")
            return {};
        if (part != u".")
            parts << part;
    }
    return parts.join(QLatin1Char('/'));
}

// Works in the file itself without a copy. The whole structure is checked under `from` before the
// first byte is written, so a file with other signatures is refused unchanged. The limit of 0xFFFF
// is the most a 16-bit count can hold and so adds no restriction.
void ConvertZipSignatures(const QString& archivePath, TZipSignatures from, TZipSignatures to) {
    const int raw = ::open(QFile::encodeName(archivePath).constData(), O_RDWR | O_CLOEXEC);
    if (raw < 0)
        throw Error(QStringLiteral("无法打开文件“%1”：%2").arg(archivePath, SystemErrorText(errno)));
    Fd fd(raw);
    const ZipLayout layout = WalkZip(fd.get(), archivePath, SignaturesOf(from), 0xFFFF);
    WriteSignatures(fd.get(), archivePath, layout, SignaturesOf(to));
}

void WriteZipContainer(const QString& archivePath, const QList<TZipSource>& entries, const TZipWriteOptions& options) {
    // Asked before anything else, so that a missing cipher is reported before any file is read or
    // deflated.
    if (!options.password.isEmpty() && !zip_encryption_method_supported(ZIP_EM_TRAD_PKWARE, 1))
        throw Error(QStringLiteral("此系统的 libzip 不支持 ZIP 标准加密"));
    std::uint64_t total = 0;
    QSet<QString> names;
    for (const TZipSource& s : entries) {
        // Only names already in cleaned form pass. A backslash or a trailing slash is changed by
        // SafeEntryPath, so the comparison fails.
        if (SafeEntryPath(s.entryName) != s.entryName)
            throw Error(QStringLiteral("压缩条目名称“%1”无效").arg(s.entryName));
        if (names.contains(s.entryName))
            throw Error(QStringLiteral("压缩条目“%1”重复").arg(s.entryName));
        names.insert(s.entryName);
        const QFileInfo fi(s.filePath);
        if (!fi.isFile())
            throw Error(QStringLiteral("要压缩的文件“%1”不存在").arg(s.filePath));
        total += std::uint64_t(fi.size());
    }
    // The limit on the bytes is 4 GiB less 64 MiB, 4227858431. It is applied to the uncompressed
    // sizes, and the margin leaves room for headers and directory.
    if (entries.size() > 0xFFFF || total > kMaxArchiveBytes)
        throw Error(QStringLiteral("要压缩的文件超过 4 GiB 或 65535 个，不受支持"));

    const QFileInfo target(archivePath);
    const QString folder = target.absolutePath();
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("无法写入文件“%1”：无法创建文件夹“%2”（%3）").arg(archivePath, folder, SystemErrorText(errno)));
    // The archive is built in a hidden folder of its own beside the target, where libzip also keeps
    // its scratch file, so that one listed temporary covers everything a killed run leaves.
    const TScratchEntry stage(folder + QStringLiteral("/.") + target.fileName() + QLatin1Char('.'), TScratchEntry::Folder);
    if (!stage.isValid())
        throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(archivePath, SystemErrorText(stage.error())));
    // Being in a folder beside the target, the file is on the same file system, which the rename
    // at the end needs.
    const QString tmpPath = stage.filePath(target.fileName());
    ProgressReporter reporter(options.progress, total);

    if (entries.isEmpty()) {
        // libzip writes nothing for an empty archive: the end record alone is one.
        char end[kEndRecordSize] = {};
        // The other 18 bytes stay zero: no entries, a directory of size 0 at offset 0 and no
        // comment. The program's signature is written directly, as this branch has no conversion
        // step.
        std::memcpy(end, kZipEndSignature, 4);
        const Fd fd(::open(QFile::encodeName(tmpPath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (fd.get() < 0 || !WriteAll(fd.get(), end, sizeof end) || !SyncFileFor(fd.get(), archivePath))
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(archivePath, SystemErrorText(errno)));
    } else {
        int code = 0;
        zip_t* za = zip_open(QFile::encodeName(tmpPath).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        if (!za)
            throw Error(QStringLiteral("无法创建压缩文件“%1”：%2").arg(archivePath, LibzipMessage(code, errno)));
        auto fail = [&](const QString& what) {
            // The text is fetched before zip_discard frees the archive that holds the error. Since
            // this always throws, the code after a call can rely on the step having worked.
            const QString why = LibzipMessage(zip_get_error(za));
            zip_discard(za);
            throw Error(QStringLiteral("%1：%2").arg(what, why));
        };
        const QByteArray password = gbk::Encode(options.password);
        // libzip gets plain pointers to these objects and reads through them only in zip_close, so
        // they must live until then. Each is held by its own pointer, so growth of the list does
        // not move them.
        std::vector<std::unique_ptr<Precompressed>> precompressed; // read by zip_close
        for (const TZipSource& s : entries) {
            zip_error_t err;
            zip_error_init(&err);
            zip_source_t* src = nullptr;
            // A form that already exists saves the deflating, and its size counts as done at once.
            // Otherwise large files are deflated here, and small ones are left to libzip.
            std::shared_ptr<const TDeflatedFile> form = s.deflated.For(s.filePath);
            if (form)
                reporter.Advance(form->size);
            else
                form = DeflateInParallel(s.filePath, reporter);
            if (form) {
                auto p = std::make_unique<Precompressed>();
                p->form = std::move(form);
                p->mtime = QFileInfo(s.filePath).lastModified().toSecsSinceEpoch();
                src = zip_source_function_create(&Precompressed::Callback, p.get(), &err);
                precompressed.push_back(std::move(p));
            } else {
                // Start 0 and length 0 stand for the whole file.
                src = zip_source_file_create(QFile::encodeName(s.filePath).constData(), 0, 0, &err);
            }
            zip_error_fini(&err);
            if (!src)
                fail(QStringLiteral("无法读取文件“%1”").arg(s.filePath));
            const zip_int64_t idx = zip_file_add(za, s.entryName.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
            if (idx < 0) {
                // Only a successful add hands the source to the archive; after a failure it has to
                // be freed here.
                zip_source_free(src);
                fail(QStringLiteral("无法添加“%1”").arg(s.entryName));
            }
            if (zip_set_file_compression(za, zip_uint64_t(idx), ZIP_CM_DEFLATE, zip_uint32_t(kPackDeflateLevel)) != 0)
                fail(QStringLiteral("无法设置“%1”的压缩方式").arg(s.entryName));
            if (!password.isEmpty() &&
                zip_file_set_encryption(za, zip_uint64_t(idx), ZIP_EM_TRAD_PKWARE, password.constData()) != 0)
                fail(QStringLiteral("无法加密“%1”").arg(s.entryName));
        }
        CloseProgress progress{&reporter};
        if (options.progress)
            zip_register_progress_callback_with_state(za, 0.01, &CloseProgress::Callback, nullptr, &progress);
        // The reading of the sources, the encryption and the writing all take place in this call,
        // so most errors of the sources show up only here. After a failure the archive still
        // exists and `fail` discards it.
        if (zip_close(za) != 0)
            fail(QStringLiteral("写入压缩文件“%1”失败").arg(archivePath));

        const int raw = ::open(QFile::encodeName(tmpPath).constData(), O_RDWR | O_CLOEXEC);
        if (raw < 0)
            throw Error(QStringLiteral("写入压缩文件“%1”失败：%2").arg(archivePath, SystemErrorText(errno)));
        Fd fd(raw);
        // libzip has just written standard signatures. The walk checks its output once more before
        // a byte is changed, and the target still holds its old content meanwhile.
        const ZipLayout layout = WalkZip(fd.get(), tmpPath, SignaturesOf(TZipSignatures::Standard), 0xFFFF);
        WriteSignatures(fd.get(), archivePath, layout, SignaturesOf(TZipSignatures::Program));
        // The data must be on disk before the rename; otherwise a crash could leave the target's
        // name on an incomplete file.
        if (!SyncFileFor(fd.get(), archivePath))
            throw Error(QStringLiteral("写入文件“%1”失败：%2").arg(archivePath, SystemErrorText(errno)));
    }
    // The archive gets the mode of the file it replaces, or the usual one for a new document.
    const QFileDevice::Permissions mode =
        QFileInfo::exists(archivePath) ? QFile::permissions(archivePath)
                        : QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                              QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Done before the rename, so that the target's name never shows a file with other rights.
    QFile::setPermissions(tmpPath, mode);
    // rename replaces an existing file in one step, so a reader finds either the old archive or
    // the new one.
    if (::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(archivePath).constData()) != 0)
        throw Error(QStringLiteral("无法保存文件“%1”：%2").arg(archivePath, SystemErrorText(errno)));
    // Makes the rename itself last through a power failure, as the name belongs to the folder and
    // not to the file.
    SyncFolder(folder);
    reporter.Report(100);
}

QList<TZipEntryInfo> ListZipContainer(const QString& archivePath, const TZipLimits& limits) {
    // Building this runs all the checks, so an archive with a refused path or link cannot be
    // listed either.
    const ProgramZip z(archivePath, limits);
    QList<TZipEntryInfo> list;
    for (const Entry& e : z.entries())
        list.push_back({e.name, e.size, e.compressedSize, e.isDirectory, e.encrypted});
    return list;
}

QByteArray ReadZipEntry(const QString& archivePath, const QString& entryName, const QString& password,
                        std::uint64_t maxSize) {
    const ProgramZip z(archivePath, TZipLimits{});
    for (const Entry& e : z.entries()) {
        // Compared with the name as the archive spells it, not with the cleaned path. The first
        // match is used.
        if (e.name != entryName || e.isDirectory)
            continue;
        // Tested before the memory is reserved. As CopyEntry never passes on more than e.size, the
        // result stays within maxSize as well.
        if (e.size > maxSize)
            throw Error(QStringLiteral("“%1”中的“%2”超过 %3 字节").arg(QFileInfo(archivePath).fileName(), entryName).arg(maxSize));
        QByteArray out;
        out.reserve(qsizetype(e.size));
        std::vector<char> buffer(64 << 10);
        CopyEntry(z, e, gbk::Encode(password), buffer, [&](const char* p, std::size_t n) {
            out.append(p, qsizetype(n));
            return true;
        });
        return out;
    }
    throw Error(QStringLiteral("“%1”中没有“%2”").arg(QFileInfo(archivePath).fileName(), entryName));
}

// Gives the reason for a refusal, or nothing when unpacking may go ahead. It works on numbers
// alone and never opens the archive, so a caller must know both sizes beforehand.
std::optional<QString> CheckUnpackedSize(const QString& archivePath, std::uint64_t archiveSize,
                                         std::uint64_t unpackedSize, const QString& destFolder,
                                         const TZipLimits& limits) {
    const QString name = QFileInfo(archivePath).fileName();
    const auto mb = [](std::uint64_t bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 1); };
    if (unpackedSize > limits.maxTotalSize)
        return QStringLiteral("文件“%1”解压后的大小 %2 MB 超过上限 %3 MB，已拒绝解压")
            .arg(name, mb(unpackedSize), mb(limits.maxTotalSize));
    // The ratio counts only above ratioFreeSize, because small, very regular files compress
    // extremely well. If maxRatio were 100, a 1 MB archive could unpack to 100 MB but not to 150
    // MB. An archive size of 0 is taken as 1 to avoid dividing by zero.
    if (unpackedSize > limits.ratioFreeSize && double(unpackedSize) > double(std::max<std::uint64_t>(archiveSize, 1)) * limits.maxRatio)
        return QStringLiteral("文件“%1”解压后的大小 %2 MB 是压缩后的 %3 倍，超过上限 %4 倍，可能是恶意构造的文件，已拒绝解压")
            .arg(name, mb(unpackedSize))
            .arg(qint64(double(unpackedSize) / double(std::max<std::uint64_t>(archiveSize, 1))))
            .arg(limits.maxRatio);
    // The nearest existing folder on the way tells the disk.
    QString at = QDir::cleanPath(QDir(destFolder).absolutePath());
    // For "/data/x/new" with only "/data" present, the search goes up to "/data". It ends at the
    // root, which is its own parent.
    while (!QFileInfo(at).isDir() && at != QFileInfo(at).absolutePath())
        at = QFileInfo(at).absolutePath();
    struct statvfs vfs {};
    // If the file system gives no answer, the space test is skipped and the unpacking is allowed.
    if (::statvfs(QFile::encodeName(at).constData(), &vfs) == 0) {
        // f_bavail counts the blocks an ordinary user may take, without those reserved for root.
        const std::uint64_t free = std::uint64_t(vfs.f_bavail) * std::uint64_t(vfs.f_frsize);
        // Room for the blocks and folders of the files beyond their bytes.
        const std::uint64_t needed = unpackedSize + unpackedSize / 32 + (std::uint64_t(64) << 10);
        // 320 MB of files need 320 + 10 MB and 64 KiB here.
        if (needed > free)
            return QStringLiteral("磁盘空间不足：解压文件“%1”需要 %2 MB，“%3”所在的磁盘只剩 %4 MB")
                .arg(name, mb(needed), at, mb(free));
    }
    return std::nullopt;
}

// Reads all files completely and throws the bytes away, so that lengths, checksums and the
// password are tested. The first bad entry throws.
void VerifyZipContainer(const QString& archivePath, const QString& password) {
    const ProgramZip z(archivePath, TZipLimits{});
    std::vector<char> buffer(1 << 16);
    for (const Entry& e : z.entries())
        if (!e.isDirectory)
            CopyEntry(z, e, gbk::Encode(password), buffer, [](const char*, std::size_t) { return true; });
}

int ExtractZipContainer(const QString& archivePath, const QString& destFolder, const TZipReadOptions& options) {
    const ProgramZip z(archivePath, options.limits);
    const QByteArray password = gbk::Encode(options.password);

    // cleanPath removes a trailing slash. With "out/" the last part would otherwise be empty, and
    // so would the name used for the staging folder.
    const QString dest = QDir::cleanPath(QDir(destFolder).absolutePath());
    const QFileInfo destInfo(dest);
    const QString parent = destInfo.absolutePath();
    if (!QDir().mkpath(parent))
        throw Error(QStringLiteral("无法创建文件夹“%1”：%2").arg(parent, SystemErrorText(errno)));
    // Asked before the staging folder is made, so a refusal leaves nothing to clean up there.
    if (const auto refused = CheckUnpackedSize(archivePath, std::uint64_t(QFileInfo(archivePath).size()), z.totalSize(),
                                               dest, options.limits))
        throw Error(*refused);
    // Staged beside the destination, so that the final rename or exchange stays on one file
    // system. Until then the destination is not touched, and a failed entry leaves it as it was.
    TScratchEntry staging(parent + QStringLiteral("/.") + destInfo.fileName() + QStringLiteral(".unpack-"),
                          TScratchEntry::Folder);
    if (!staging.isValid())
        throw Error(QStringLiteral("无法在“%1”中创建临时文件夹：%2").arg(parent, SystemErrorText(staging.error())));
    const QString stage = staging.path();

    // Files in the order they first appear; a later entry of the same name replaces the earlier one.
    QStringList files;
    QStringList folders;
    // Keeps a path from being listed twice. The content of a repeated entry has by then already
    // overwritten the staged file.
    QSet<QString> seen;
    ProgressReporter reporter(options.progress, z.totalSize());
    std::vector<char> buffer(1 << 20);
    for (const Entry& e : z.entries()) {
        QString rel = e.path;
        if (options.junkPaths) {
            if (e.isDirectory)
                continue;
            // "a/b/c.txt" becomes "c.txt". Files of the same name from different folders therefore
            // meet in one place, and the last one stays.
            rel = rel.section(QLatin1Char('/'), -1);
        }
        const QString out = stage + QLatin1Char('/') + rel;
        if (e.isDirectory) {
            if (!QDir().mkpath(out))
                throw Error(QStringLiteral("无法解压“%1”中的“%2”：路径与其他条目冲突").arg(QFileInfo(archivePath).fileName(), e.name));
            if (!seen.contains(rel)) {
                seen.insert(rel);
                folders << rel;
            }
            continue;
        }
        if (!QDir().mkpath(QFileInfo(out).absolutePath()))
            throw Error(QStringLiteral("无法解压“%1”中的“%2”：路径与其他条目冲突").arg(QFileInfo(archivePath).fileName(), e.name));
        // O_TRUNC lets a repeated entry replace the earlier content completely, and O_NOFOLLOW
        // refuses to write through a link at this path.
        const int raw = ::open(QFile::encodeName(out).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (raw < 0)
            throw Error(QStringLiteral("无法解压“%1”中的“%2”：%3")
                            .arg(QFileInfo(archivePath).fileName(), e.name, SystemErrorText(errno)));
        Fd fd(raw);
        CopyEntry(z, e, password, buffer, [&](const char* p, std::size_t n) {
            if (!WriteAll(fd.get(), p, n))
                return false;
            // Only bytes that were written count, against the total of all entries.
            reporter.Advance(n);
            return true;
        });
        if (!seen.contains(rel)) {
            seen.insert(rel);
            files << rel;
        }
    }

    // Everything came out whole: move it into place.
    if (!QFileInfo::exists(dest)) {
        ::chmod(QFile::encodeName(stage).constData(), 0755);
        // With no destination yet, the whole stage simply gets its name.
        if (::rename(QFile::encodeName(stage).constData(), QFile::encodeName(dest).constData()) != 0)
            throw Error(QStringLiteral("无法创建文件夹“%1”：%2").arg(dest, SystemErrorText(errno)));
        // The folder now lives under its final name, so the scratch entry must give it up.
        staging.Keep();
        SyncFolder(parent);
    } else if (!QFileInfo(dest).isDir()) {
        throw Error(QStringLiteral("“%1”不是文件夹").arg(dest));
    } else if (MergeOldFiles(dest, stage) && ExchangeFolders(stage, dest)) {
        // The folder changed from all old to all new in one step; the old one goes with the scratch.
        SyncFolder(parent);
    } else {
        // The way for destinations that could not be merged or exchanged. All paths are checked
        // for links before the first change, so a refusal here leaves the destination untouched.
        for (const QString& rel : folders + files) {
            if (!NoLinksOnTheWay(dest, rel))
                throw Error(QStringLiteral("目标“%1”中含有符号链接，已拒绝解压").arg(dest + QLatin1Char('/') + rel));
        }
        // Folders are made on their own, so that empty ones arrive too.
        for (const QString& rel : folders)
            if (!QDir().mkpath(dest + QLatin1Char('/') + rel))
                throw Error(QStringLiteral("无法创建文件夹“%1”").arg(dest + QLatin1Char('/') + rel));
        // Only files listed from the archive are moved, not the old ones that MergeOldFiles may
        // already have put into the stage.
        for (const QString& rel : files) {
            const QString to = dest + QLatin1Char('/') + rel;
            // A folder standing where a file should go is refused and never removed. An existing
            // file is replaced by the rename in one step.
            if (!QDir().mkpath(QFileInfo(to).absolutePath()) || QFileInfo(to).isDir() ||
                ::rename(QFile::encodeName(stage + QLatin1Char('/') + rel).constData(), QFile::encodeName(to).constData()) != 0)
                throw Error(QStringLiteral("无法写入文件“%1”：%2").arg(to, SystemErrorText(errno)));
        }
    }
    reporter.Report(100);
    // Counts all entries of the archive, including folders, repeated names and the folders passed
    // over with junkPaths.
    return int(z.entries().size());
}

} // namespace ruvo
