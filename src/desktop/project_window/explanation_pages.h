#pragma once
// The explanation pages of the project window: the two rich-text explanation editors (招标说明,
// 投标说明) with their tool bars, and the three explanation PDF sheets of 基本信息 (招标说明,
// 投标说明, 投标函附录) with their viewers and 导入/清除 buttons.

#include "project_session.h"
#include "user_interaction.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QTextEdit;
class QToolBar;
class QWidget;

namespace ruvo {

class IShellDialogs;
class TPDFControl;

class TExplanationPages : public QObject {
    Q_OBJECT
public:
    // The three explanation PDF sheets of 基本信息.
    enum PdfSheet { TenderDirections = 0, BidStatement = 1, BidAppendix = 2 };

    // `window` already holds the sheets CxTSzbsm, CxTStbsm and the PDF sheets with their panels.
    TExplanationPages(QWidget& window, TProjectSession& session, IUserInteraction& ui);
    ~TExplanationPages() override;

    // Builds the editors and viewers into their sheets, applies the role layout and shows the
    // project's explanations.
    void Install();
    QTextEdit* TenderEditor() const;
    QTextEdit* BidEditor() const;
    QToolBar* EditorTools(bool tender) const;
    // Loads an RTF file into the tender explanation editor (new-project template); false when the
    // file does not exist or cannot be read.
    bool LoadTenderRtf(const QString& path);
    // Moves the editors' texts into the session (as RTF), which saves them with the project.
    void CommitTo(TProjectSession& session);
    void SetReadOnly(bool readOnly);

    // File dialogs of the pages: the window's own until set (tests script them).
    void SetDialogs(std::function<IShellDialogs&()> dialogs);
    // The colour dialog of the editors' colour button; nothing when cancelled.
    using ColourChooser = std::function<std::optional<QColor>(const QColor& current)>;
    void SetColourChooser(ColourChooser chooser);

    // Role layout, once on creation: Panel2 only with NeedGetByWeb, the PDF sheets by BZSM/TBHFL,
    // the 导入/清除 buttons enabled in their role.
    void ApplyExplanationLayout();
    // 导入 / 清除 / becoming the active sheet of one PDF sheet.
    void ImportPdf(PdfSheet sheet);
    void ClearPdf(PdfSheet sheet);
    void ShowPdfSheet(PdfSheet sheet);
    TPDFControl* Viewer(PdfSheet sheet) const;
    // 我的工程/ + the sheet's file name.
    QString PdfPath(PdfSheet sheet) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ruvo
