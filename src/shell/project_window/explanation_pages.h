#pragma once
// The explanation pages of the project window: the two rich-text explanation editors (招标说明,
// 投标说明) with their tool bars, and the three explanation PDF sheets of 基本信息 (招标说明,
// 投标说明, 投标函附录) with their viewers and 导入/清除 buttons.

#include "project_session.h"
#include "user_interaction.h"

#include <QObject>
#include <QString>
#include <memory>

class QTextEdit;
class QWidget;

namespace ruvo {

class TExplanationPages : public QObject {
    Q_OBJECT
public:
    // `window` already holds the sheets CxTSzbsm, CxTStbsm and the PDF sheets with their panels.
    TExplanationPages(QWidget& window, TProjectSession& session, IUserInteraction& ui);
    ~TExplanationPages() override;

    // Builds the editors and viewers into their sheets and shows the project's explanations.
    void Install();
    QTextEdit* TenderEditor() const;
    QTextEdit* BidEditor() const;
    // Loads an RTF file into the tender explanation editor (new-project template); false when the
    // file does not exist or cannot be read.
    bool LoadTenderRtf(const QString& path);
    // Moves the editors' texts into the session, which saves them with the project.
    void CommitTo(TProjectSession& session);
    void SetReadOnly(bool readOnly);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace ruvo
