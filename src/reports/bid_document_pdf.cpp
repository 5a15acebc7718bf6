/*
 * Counts, merges and watermarks PDF files through qpdf, with Qt drawing the watermark text. Inputs
 * are opened by OpenPdf and changed in memory, and both writing operations end in WriteInPlace,
 * which renames a finished file over the target. While merging, the first page position of each
 * source is recorded, and the outline step uses that list to turn a bookmark's file index into a
 * page object. Standard exceptions from qpdf are caught at the public functions and leave as Error
 * or TPdfError.
 */
#include "bid_document_pdf.h"

#include "report_fonts.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

namespace ruvo {
namespace {

// qpdf and std::rename take plain char names, so the path is converted to the file system's
// encoding.
std::string NativePath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// The returned document goes on reading objects from its file as they are needed, so callers keep
// it alive until their result is written. Throws when the file cannot be parsed.
std::unique_ptr<QPDF> OpenPdf(const QString& file) {
    auto pdf = std::make_unique<QPDF>();
    pdf->setSuppressWarnings(true);
    const std::string name = NativePath(file);
    pdf->processFile(name.c_str());
    return pdf;
}

// Writes `pdf` beside `output` and renames it into place, so that a failed write leaves the old file.
void WriteInPlace(QPDF& pdf, const QString& output) {
    // The temporary file lies in the output's own folder because a rename cannot cross file
    // systems.
    QTemporaryFile temp(QFileInfo(output).absolutePath() + QStringLiteral("/.pdf-XXXXXX"));
    if (!temp.open())
        throw Error(QStringLiteral("无法写入文件“%1”").arg(output));
    // Closing leaves the empty file and its unique name in place for the writer to reopen. If a
    // later step throws, the destructor removes it.
    temp.close();
    {
        // The writer keeps the name it is given until it is done.
        const std::string name = NativePath(temp.fileName());
        QPDFWriter writer(pdf, name.c_str());
        writer.write();
    }
    if (std::rename(NativePath(temp.fileName()).c_str(), NativePath(output).c_str()) != 0)
        throw Error(QStringLiteral("无法写入文件“%1”").arg(output));
    // After the rename the temporary name is gone, so there is nothing left for the destructor to
    // delete.
    temp.setAutoRemove(false);
}

// Builds one outline level under `parent`; returns the number of entries shown below it (all open).
int AddOutlineLevel(QPDF& pdf, QPDFObjectHandle parent, const std::vector<TPdfBookmark>& items,
                    const std::vector<int>& firstPages, const std::vector<QPDFObjectHandle>& pages) {
    int shown = 0;
    QPDFObjectHandle previous;
    for (const TPdfBookmark& b : items) {
        const int lastPage = int(pages.size()) - 1;
        // The clamp covers a last file without pages, whose start equals the page count: with
        // starts {0, 3, 5} and five pages, file 1 gives page 3 and file 2 gives page 4. `pages`
        // must not be empty; MergePDF makes sure of that before calling.
        const int page = b.file >= 0 && b.file < int(firstPages.size()) ? std::min(firstPages[std::size_t(b.file)], lastPage)
                                                                        : lastPage;
        QPDFObjectHandle item = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        item.replaceKey("/Title", QPDFObjectHandle::newUnicodeString(b.title.toStdString()));
        item.replaceKey("/Parent", parent);
        item.replaceKey("/Dest", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                     pages[std::size_t(page)], QPDFObjectHandle::newName("/Fit")}));
        // Handles refer to shared objects, so setting a key on `previous` or `parent` changes the
        // dictionary already linked into the outline. Only the first entry of a level finds
        // `previous` uninitialized.
        if (previous.isInitialized()) {
            previous.replaceKey("/Next", item);
            item.replaceKey("/Prev", previous);
        } else {
            parent.replaceKey("/First", item);
        }
        parent.replaceKey("/Last", item);
        previous = item;
        ++shown;
        if (!b.children.empty()) {
            // A positive count marks the entry as open. Two entries, the first with three
            // children, give that entry a count of 3 and return 5 to the level above.
            const int below = AddOutlineLevel(pdf, item, b.children, firstPages, pages);
            item.replaceKey("/Count", QPDFObjectHandle::newInteger(below));
            shown += below;
        }
    }
    return shown;
}

} // namespace

int GetPDFPageCount(const QString& file) {
    try {
        const auto pdf = OpenPdf(file);
        // Walking the page tree can also hit damage that opening did not, so it happens inside the
        // try.
        return int(QPDFPageDocumentHelper(*pdf).getAllPages().size());
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法读取PDF文件“%1”：%2").arg(file, QString::fromUtf8(e.what())));
    }
}

void MergePDF(const QStringList& files, const QString& output, const std::vector<TPdfBookmark>& bookmarks) {
    // The sources stay open until the result is written: their objects are copied lazily.
    std::vector<std::unique_ptr<QPDF>> sources;
    // Declared after the sources and so destroyed before them.
    QPDF merged;
    merged.emptyPDF();
    QPDFPageDocumentHelper target(merged);
    std::vector<int> firstPages;
    int pageCount = 0;
    for (const QString& file : files) {
        try {
            sources.push_back(OpenPdf(file));
            // Recorded before the pages are added and even for a file without pages, so positions
            // here match those in `files`: sources of 3 and 2 pages give 0 and 3.
            firstPages.push_back(pageCount);
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*sources.back()).getAllPages()) {
                target.addPage(page, false);
                ++pageCount;
            }
        } catch (const std::exception& e) {
            throw TPdfError(TPdfStage::Merge,
                            QStringLiteral("无法合并PDF文件“%1”：%2").arg(file, QString::fromUtf8(e.what())));
        }
    }
    if (pageCount == 0)
        throw TPdfError(TPdfStage::Merge, QStringLiteral("没有可合并的PDF页面"));

    if (!bookmarks.empty()) {
        try {
            // The outline must point at the merged document's own page objects, not at those of
            // the sources, so they are collected after the copying.
            std::vector<QPDFObjectHandle> pages;
            for (QPDFPageObjectHelper& page : target.getAllPages())
                pages.push_back(page.getObjectHandle());
            QPDFObjectHandle outlines = merged.makeIndirectObject(QPDFObjectHandle::newDictionary());
            outlines.replaceKey("/Type", QPDFObjectHandle::newName("/Outlines"));
            const int shown = AddOutlineLevel(merged, outlines, bookmarks, firstPages, pages);
            outlines.replaceKey("/Count", QPDFObjectHandle::newInteger(shown));
            QPDFObjectHandle root = merged.getRoot();
            root.replaceKey("/Outlines", outlines);
            root.replaceKey("/PageMode", QPDFObjectHandle::newName("/UseOutlines"));
        } catch (const std::exception& e) {
            throw TPdfError(TPdfStage::Bookmarks, QString::fromUtf8(e.what()));
        }
    }
    // An Error from WriteInPlace already names the output and only gains the stage; other
    // exceptions get the file name here.
    try {
        WriteInPlace(merged, output);
    } catch (const Error& e) {
        throw TPdfError(TPdfStage::Merge, e.Message());
    } catch (const std::exception& e) {
        throw TPdfError(TPdfStage::Merge,
                        QStringLiteral("无法写入文件“%1”：%2").arg(output, QString::fromUtf8(e.what())));
    }
}

void AddWatermarkPDF(const QString& file, const QString& text, int fontSize, int transparency, const QColor& color) {
    try {
        const auto pdf = OpenPdf(file);
        QPDFPageDocumentHelper doc(*pdf);
        std::vector<QPDFPageObjectHelper> pages = doc.getAllPages();
        // Declared before the stamp documents, so the folder is deleted only after the documents
        // reading from it are closed.
        QTemporaryDir scratch;
        if (!scratch.isValid())
            throw Error(QStringLiteral("无法创建临时文件夹"));

        // One watermark page per page size, drawn by Qt and placed on each page as a form XObject.
        std::vector<std::unique_ptr<QPDF>> stamps;
        // Sizes are rounded to whole points, so pages of 595.28 × 841.89 and 595 × 842 share the
        // form stored under (595, 842).
        QMap<QPair<int, int>, QPDFObjectHandle> forms;
        auto formFor = [&](double width, double height) {
            const QPair<int, int> key(int(std::lround(width)), int(std::lround(height)));
            if (forms.contains(key))
                return forms.value(key);
            const QString path = scratch.filePath(QStringLiteral("%1.pdf").arg(forms.size()));
            {
                // Painter and writer end with this block, which completes the file that OpenPdf
                // reads next.
                QPdfWriter writer(path);
                // At 72 dots per inch a device unit is one point, so the page size and the font's
                // pixel size use the same measure.
                writer.setResolution(72);
                writer.setPageSize(QPageSize(QSizeF(width, height), QPageSize::Point, QString(),
                                             QPageSize::ExactMatch));
                writer.setPageMargins(QMarginsF(0, 0, 0, 0));
                QPainter painter(&writer);
                QFont font(ReportFontFamilies(QStringLiteral("宋体")).value(0));
                font.setPixelSize(std::max(1, fontSize));
                painter.setFont(font);
                painter.setPen(color);
                // A transparency of 30 gives an opacity of 0.7; values outside 0 to 100 are cut to
                // the nearest end.
                painter.setOpacity(std::clamp(100 - transparency, 0, 100) / 100.0);
                // With the origin at the page's middle, the turn keeps the text centred, and the
                // box of twice the page size gives room for text longer than the page is wide.
                painter.translate(width / 2, height / 2);
                painter.rotate(-45);
                const QRectF box(-width, -height, 2 * width, 2 * height);
                painter.drawText(box, Qt::AlignCenter, text);
            }
            stamps.push_back(OpenPdf(path));
            // The form belongs to the stamp's document and has to be copied into `pdf` before its
            // pages can refer to it. The stamp stays open in `stamps` because stream data may be
            // read only on writing.
            QPDFObjectHandle form = QPDFPageDocumentHelper(*stamps.back()).getAllPages().at(0).getFormXObjectForPage();
            form = pdf->copyForeignObject(form);
            forms.insert(key, form);
            return form;
        };

        for (QPDFPageObjectHelper& page : pages) {
            // The media box need not start at zero, so the size comes from the differences and the
            // stamp is later placed in the box itself.
            const QPDFObjectHandle::Rectangle box = page.getMediaBox().getArrayAsRectangle();
            QPDFObjectHandle form = formFor(box.urx - box.llx, box.ury - box.lly);
            // Resources may be shared between pages: each page gets its own copy to name the stamp in.
            QPDFObjectHandle pageObject = page.getObjectHandle();
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            resources = resources.isDictionary() ? resources.shallowCopy() : QPDFObjectHandle::newDictionary();
            QPDFObjectHandle xobjects = resources.getKey("/XObject");
            xobjects = xobjects.isDictionary() ? xobjects.shallowCopy() : QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            pageObject.replaceKey("/Resources", resources);
            int suffix = 0;
            // Gives the first free name: "/Wm0", or "/Wm1" on a page that already has "/Wm0".
            const std::string name = resources.getUniqueResourceName("/Wm", suffix);
            xobjects.replaceKey(name, form);
            const std::string placement = page.placeFormXObject(form, name, box);
            // The old content is enclosed in q and Q so that a transform or clip it leaves behind
            // cannot shift or hide the stamp, which is appended last and lies on top.
            page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(pdf.get(), "\nQ\nq\n" + placement + "\nQ\n"), false);
        }
        // The document still reads from `file` while it is written, so the result needs another
        // name until it is complete.
        WriteInPlace(*pdf, file);
    } catch (const Error&) {
        throw;
    } catch (const std::exception& e) {
        throw Error(QStringLiteral("无法给PDF文件“%1”加水印：%2").arg(file, QString::fromUtf8(e.what())));
    }
}

} // namespace ruvo
