#pragma once
// The modal PDF reader: shows a file for reading (page, zoom and print on the viewer's tool bar) or
// prints it without showing anything.

#include <QDialog>
#include <functional>
#include <memory>

class QPdfDocument;
class QPdfView;
class QPrinter;
class QSpinBox;
class QLabel;
class QToolBar;

namespace ruvo {

class TfrmPDFReader : public QDialog {
    Q_OBJECT
public:
    enum Mode : unsigned char { Show = 1, Print = 2 };

    // Mode 1 shows the file until the user closes the window (false); mode 2 prints it without a
    // window (true once printed). A missing file gives false and no window.
    static bool ShowPdf(const QString& path, unsigned char mode, QWidget* parent = nullptr);

    // Where mode 2 prints: by default the system's default printer; tests print to a PDF file.
    using PrinterFactory = std::function<std::unique_ptr<QPrinter>()>;
    static void SetPrinterFactory(PrinterFactory factory);

    explicit TfrmPDFReader(QWidget* parent = nullptr);
    ~TfrmPDFReader() override;

    // Opens the stored file in the viewer; false when it cannot be read.
    bool SetUp(const QString& path);
    // Renders every page onto the printer; false when there is nothing to print or printing failed.
    bool PrintTo(QPrinter& printer);

    QPdfDocument* document = nullptr;
    QPdfView* pdfReader = nullptr;
    QToolBar* viewerBar = nullptr; // the viewer's own tool bar: pages, zoom, print

protected:
    void showEvent(QShowEvent* event) override;

private:
    void PrintWithDialog();
    void UpdatePage();

    QString path_;
    unsigned char mode_ = 0;
    bool started_ = false;
    QToolBar* tlbTools_ = nullptr; // the window's own commands: none, hidden
    QSpinBox* page_ = nullptr;
    QLabel* pages_ = nullptr;
};

} // namespace ruvo
