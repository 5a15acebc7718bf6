#pragma once
// A modal window that shows one PDF file.

#include <QDialog>

class QPdfDocument;
class QPdfView;

namespace ruvo {

class TfrmPdfWindow : public QDialog {
    Q_OBJECT
public:
    explicit TfrmPdfWindow(const QString& path, QWidget* parent = nullptr);
    // False when the file could not be read as a PDF.
    bool Loaded() const;
    QPdfDocument* document = nullptr;
    QPdfView* view = nullptr;
};

} // namespace ruvo
