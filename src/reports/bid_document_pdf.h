#pragma once
// PDF operations of the document assembly over qpdf: page counts, merging in order with a two-level
// outline, and a text watermark overlaid on every page.

#include "error.h"

#include <QColor>
#include <QString>
#include <QStringList>

#include <vector>

namespace ruvo {

// Which step of a merge failed: the files themselves or the outline written into the result.
enum class TPdfStage { Merge, Bookmarks };

class TPdfError : public Error {
public:
    TPdfError(TPdfStage stage, const QString& message) : Error(message), stage_(stage) {}
    TPdfStage Stage() const { return stage_; }

private:
    TPdfStage stage_;
};

// An outline entry pointing at the first page of one of the merged files (`file` indexes the merge
// list; an index past the end points at the last page). Children sit one level below.
struct TPdfBookmark {
    QString title;
    int file = 0;
    std::vector<TPdfBookmark> children;
};

// Pages of a PDF file. Throws Error naming the file when it cannot be read.
int GetPDFPageCount(const QString& file);

// Writes the pages of `files`, in order, into `output` with `bookmarks` as its outline (opened with the
// outline shown when there is one). The output is replaced only when the whole file was written, so
// it may be one of the inputs. Throws TPdfError naming the file or step that failed.
void MergePDF(const QStringList& files, const QString& output, const std::vector<TPdfBookmark>& bookmarks = {});

// Overlays `text` on every page of `file`, diagonally across its middle, in `fontSize` points and the
// given colour, `transparency` percent see-through (0 opaque … 100 invisible). The file is replaced
// only when written whole. Throws Error when it cannot be read or written.
void AddWatermarkPDF(const QString& file, const QString& text, int fontSize, int transparency,
                     const QColor& color = QColor(128, 128, 128));

} // namespace ruvo
