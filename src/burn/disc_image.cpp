/*
 * Builds the tree of one disc session in a libisofs image and turns it into a stream, and reads
 * two figures back from a finished image's head. A multisession run calls ImportSession first,
 * then AddLayout, then CreateStream; a first session leaves out the import. The three share one
 * image, created by whichever comes first, and a successful import makes the stream an appended
 * session. The two readers at the end work on raw bytes alone and need no image object.
 */
#include "disc_image.h"

#include "disc_libraries.h"

#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace ruvo {
namespace {

QString IsoError(const char* what, int code) {
    return QStringLiteral("%1（libisofs %2）").arg(QString::fromUtf8(what)).arg(QString::fromUtf8(iso_error_to_msg(code)));
}

} // namespace

TDiscImage::TDiscImage() = default;

TDiscImage::~TDiscImage() {
    if (image_)
        iso_image_unref(image_);
}

bool TDiscImage::ImportSession(iso_data_source* source, int lastSession, QString* error) {
    // Taking over `source` holds for failures too: every return path below releases it, so the
    // caller must not.
    if (!image_ && iso_image_new("CDROM", &image_) < 0) {
        iso_data_source_unref(source);
        *error = QStringLiteral("无法建立光盘映像");
        return false;
    }
    IsoReadOpts* opts = nullptr;
    int rc = iso_read_opts_new(&opts, 0);
    if (rc < 0) {
        iso_data_source_unref(source);
        *error = IsoError("无法读取光盘上已有的文件", rc);
        return false;
    }
    // Import looks for the volume descriptors relative to this block; left at 0 it would read the
    // tree at the disc's start instead of the last session's.
    iso_read_opts_set_start_block(opts, static_cast<uint32_t>(lastSession));
    char charset[] = "UTF-8";
    iso_read_opts_set_input_charset(opts, charset);
    IsoReadImageFeatures* features = nullptr;
    rc = iso_image_import(image_, source, opts, &features);
    iso_read_opts_free(opts);
    iso_data_source_unref(source);
    if (features)
        iso_read_image_features_destroy(features);
    if (rc < 0) {
        *error = IsoError("无法读取光盘上已有的文件", rc);
        return false;
    }
    // Set only after a complete import, because CreateStream picks the appendable mode from it.
    imported_ = true;
    return true;
}

bool TDiscImage::AddLayout(const TBurnLayout& layout, QString* error) {
    if (!image_ && iso_image_new("CDROM", &image_) < 0) {
        *error = QStringLiteral("无法建立光盘映像");
        return false;
    }
    for (const TBurnEntry& e : layout.Entries()) {
        // "/docs/a.txt" is cut at 5 into "/docs" and "a.txt"; "/a.txt" is cut at 0 and gets "/" as
        // its parent.
        const int cut = static_cast<int>(e.discPath.lastIndexOf(QLatin1Char('/')));
        const QByteArray parentPath = (cut <= 0 ? QStringLiteral("/") : e.discPath.left(cut)).toUtf8();
        const QByteArray name = e.discPath.mid(cut + 1).toUtf8();
        IsoNode* parentNode = nullptr;
        // The parent must already be in the tree, so the layout has to list a folder before its
        // contents unless the import brought it in. The type check also makes the cast to IsoDir
        // below valid.
        if (iso_tree_path_to_node(image_, parentPath.constData(), &parentNode) != 1 || !parentNode ||
            iso_node_get_type(parentNode) != LIBISO_DIR) {
            *error = QStringLiteral("光盘上没有文件夹“%1”").arg(QString::fromUtf8(parentPath));
            return false;
        }
        auto* parent = reinterpret_cast<IsoDir*>(parentNode);
        int rc = 0;
        if (e.isFolder) {
            IsoNode* existing = nullptr;
            // A file of that name does not match here and goes on to the add, which reports the
            // name as taken.
            if (iso_dir_get_node(parent, name.constData(), &existing) == 1 && iso_node_get_type(existing) == LIBISO_DIR)
                continue; // a folder already on the disc takes the new files
            rc = iso_tree_add_new_dir(parent, name.constData(), nullptr);
        } else {
            if (!QFileInfo(e.sourcePath).isFile()) {
                *error = QStringLiteral("刻录文件“%1”已不存在，刻录未开始").arg(e.sourcePath);
                return false;
            }
            rc = iso_tree_add_new_node(image_, parent, name.constData(), QFile::encodeName(e.sourcePath).constData(),
                                       nullptr);
        }
        // This code is negative as well, so it has to be tested before the general `rc < 0`
        // branch. Entries added before a failure stay in the image.
        if (rc == static_cast<int>(ISO_NODE_NAME_NOT_UNIQUE)) {
            *error = QStringLiteral("光盘上已有同名文件“%1”，刻录未开始").arg(e.discPath);
            return false;
        }
        if (rc < 0) {
            *error = rc == static_cast<int>(ISO_FILE_DOESNT_EXIST) ? QStringLiteral("刻录文件“%1”已不存在，刻录未开始").arg(e.sourcePath)
                                                 : IsoError(QStringLiteral("无法把“%1”加入光盘映像")
                                                                .arg(e.sourcePath)
                                                                .toUtf8()
                                                                .constData(),
                                                            rc);
            return false;
        }
    }
    return true;
}

burn_source* TDiscImage::CreateStream(const QString& label, int startBlock, QByteArray* overwriteArea,
                                      QString* error) {
    if (!image_ && iso_image_new("CDROM", &image_) < 0) {
        *error = QStringLiteral("无法建立光盘映像");
        return nullptr;
    }
    const QByteArray volume = label.toUtf8();
    iso_image_set_volume_id(image_, volume.constData());
    iso_image_set_volset_id(image_, volume.constData());
    iso_image_set_application_id(image_, "RUVO");
    IsoWriteOpts* opts = nullptr;
    int rc = iso_write_opts_new(&opts, 0);
    if (rc < 0) {
        *error = IsoError("无法建立光盘映像", rc);
        return nullptr;
    }
    // Level 3 takes names of up to 31 characters and files over 4 GiB; Joliet names up to 103 UCS-2
    // characters; Rock Ridge keeps the UTF-8 names and permissions for Linux readers.
    iso_write_opts_set_iso_level(opts, 3);
    iso_write_opts_set_rockridge(opts, 1);
    iso_write_opts_set_joliet(opts, 1);
    iso_write_opts_set_joliet_long_names(opts, 1);
    iso_write_opts_set_always_gmt(opts, 1);
    // When appending, earlier files stay where they are and only new content goes into the stream.
    iso_write_opts_set_appendable(opts, imported_ ? 1 : 0);
    // Block addresses in the image count from the start of the disc: with `startBlock` 1000, the
    // primary descriptor lies at block 1016.
    iso_write_opts_set_ms_block(opts, static_cast<uint32_t>(startBlock));
    if (overwriteArea) {
        // Sizes the array to 65536 bytes before its pointer is handed to libisofs, which writes
        // into it directly.
        overwriteArea->fill('\0', 32 * 2048);
        iso_write_opts_set_overwrite_buf(opts, reinterpret_cast<uint8_t*>(overwriteArea->data()));
    }
    ::burn_source* stream = nullptr;
    rc = iso_image_create_burn_source(image_, opts, &stream);
    iso_write_opts_free(opts);
    if (rc < 0 || !stream) {
        *error = IsoError("无法建立光盘映像", rc);
        return nullptr;
    }
    return stream;
}

namespace {

// The primary volume descriptor at block 16, or null.
const unsigned char* PrimaryDescriptor(const QByteArray& head) {
    // Byte 32768; with the descriptor's own 2048 bytes, `head` needs at least 34816. The returned
    // pointer points into `head` and lasts no longer than its data.
    constexpr int pvd = 16 * 2048;
    if (head.size() < pvd + 2048)
        return nullptr;
    const auto* d = reinterpret_cast<const unsigned char*>(head.constData() + pvd);
    // Type 1, the standard's identifier and version 1; any other descriptor in this block counts
    // as no image.
    if (d[0] != 1 || std::memcmp(d + 1, "CD001", 5) != 0 || d[6] != 1)
        return nullptr;
    return d;
}

// The little-endian half of a both-endian 32-bit field.
qint64 Both32(const unsigned char* p) {
    // Bytes 10 27 00 00 (hex) give 10000. Widening before the shift keeps a top byte of 0x80 or
    // more from turning the result negative.
    return static_cast<qint64>(p[0]) | (static_cast<qint64>(p[1]) << 8) | (static_cast<qint64>(p[2]) << 16) |
           (static_cast<qint64>(p[3]) << 24);
}

} // namespace

qint64 IsoVolumeBlocks(const QByteArray& head) {
    const unsigned char* d = PrimaryDescriptor(head);
    return d ? Both32(d + 80) : 0; // volume space size
}

qint64 IsoRootBlock(const QByteArray& head) {
    const unsigned char* d = PrimaryDescriptor(head);
    // The root directory record starts at byte 156 and its extent field 2 bytes in. A 32-bit field
    // never yields −1, so that value is free to mean no image.
    return d ? Both32(d + 156 + 2) : -1; // extent of the root directory record
}

} // namespace ruvo
