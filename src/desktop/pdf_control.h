#pragma once
// A PDF viewer that the program hosts in two ways: embedded, filling a panel (the explanation sheets
// of the project window), or as a stand-alone modal window (the main window's 浏览PDF).

#include <QString>
#include <memory>

class QPdfDocument;
class QPdfView;
class QWidget;

namespace ruvo {

class TPDFControl {
public:
    // The viewer fills `panel` and is shown with it.
    static std::unique_ptr<TPDFControl> CreateEmbedded(QWidget& panel);
    // A window of its own, centred on `mainWindow`; sizeable when bordered, else without frame.
    static std::unique_ptr<TPDFControl> CreateStandalone(bool bordered, QWidget* mainWindow = nullptr);
    ~TPDFControl();
    TPDFControl(const TPDFControl&) = delete;
    TPDFControl& operator=(const TPDFControl&) = delete;

    // Shows the file; raises ruvo::Error with the reason when it cannot be read as a PDF.
    void LoadDocument(const QString& path);
    // Closes the shown file: afterwards it may be replaced or deleted.
    void UnloadDocument();
    // Modal until the user closes the window (stand-alone viewers).
    void ShowModalViewer();

    QWidget* Form() const;          // "FrmPDF"
    QPdfView* View() const;         // "PDF"
    QPdfDocument* Document() const;
    QString DocumentPath() const;   // empty when nothing is loaded

private:
    TPDFControl();
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ruvo
