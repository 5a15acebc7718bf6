#pragma once
// The ISO 9660 image of one session, built with libisofs: Joliet names (what Windows reads, Chinese
// included) and Rock Ridge names (what Linux reads), the volume label, and when the disc already
// holds sessions, their tree taken over so that the earlier files stay visible.

#include "burn_layout.h"

#include <QByteArray>
#include <QString>
#include <memory>

struct burn_source;
struct Iso_Image;
struct iso_data_source;

namespace ruvo {

class TDiscImage {
public:
    TDiscImage();
    ~TDiscImage();
    TDiscImage(const TDiscImage&) = delete;
    TDiscImage& operator=(const TDiscImage&) = delete;

    // Reads the tree of the last session (starting at block `lastSession`) from `source`, which the image
    // takes over. False with the reason when it is no readable ISO 9660 image.
    bool ImportSession(iso_data_source* source, int lastSession, QString* error);
    // Adds the layout's folders and files. False with the reason when a file is gone or unreadable,
    // or a name is already on the disc.
    bool AddLayout(const TBurnLayout& layout, QString* error);
    // The image stream to write at block `startBlock` of the disc. With `overwriteArea`, the first
    // 64 KiB of a disc without sessions of its own (a file or a rewritable disc) are filled so that
    // they point at this session. Null with the reason on failure; the stream belongs to the caller
    // (burn_source_free).
    burn_source* CreateStream(const QString& label, int startBlock, QByteArray* overwriteArea, QString* error);

private:
    Iso_Image* image_ = nullptr;
    bool imported_ = false;
};

// The size in 2048-byte blocks of the ISO 9660 image at the start of `head` (the first 34 KiB or more of
// a disc or file), from its primary volume descriptor at block 16; 0 when there is none.
qint64 IsoVolumeBlocks(const QByteArray& head);
// The block of that image's root directory; −1 when there is no image.
qint64 IsoRootBlock(const QByteArray& head);

} // namespace ruvo
