#include "shell_dialogs.h"

#include "about_box.h"
#include "ini_file.h"
#include "new_project_window.h"
#include "pdf_window.h"
#include "program_folder.h"
#include "project_attr_window.h"
#include "user_interaction.h"

#include <QDir>
#include <QFileDialog>
#include <QPdfDocument>
#include <QRegularExpression>

namespace ruvo {

// Takes description and patterns in pairs: "A|*.a;*.b|B|*.c" becomes "A (*.a *.b);;B (*.c)". A
// last description without patterns is dropped.
QString QtNameFilters(const QString& filter) {
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList filters;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        // A description that already shows its patterns in ASCII brackets loses them: Qt adds its own.
        QString description = parts[i];
        description.remove(QRegularExpression(QStringLiteral("\\s*\\([^()]*\\)\\s*$")));
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << QStringLiteral("%1 (%2)").arg(description.trimmed(), patterns.trimmed());
    }
    return filters.join(QStringLiteral(";;"));
}

TWindowDialogs::TWindowDialogs(QWidget* parent, IUserInteraction& ui, QString aboutText, QString title)
    : parent_(parent), ui_(ui), aboutText_(std::move(aboutText)), title_(std::move(title)) {}

QString TWindowDialogs::OpenFile(const QString& caption, const QString& folder, const QString& filter) {
    return QFileDialog::getOpenFileName(parent_, caption, folder, QtNameFilters(filter));
}

QString TWindowDialogs::SaveFile(const QString& caption, const QString& folder, const QString& filter,
                                 const QString& proposedName) {
    QFileDialog dialog(parent_, caption, folder, QtNameFilters(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A bare name would be taken relative to the process's working folder.
    dialog.setDirectory(folder);
    dialog.selectFile(proposedName.isEmpty() || folder.isEmpty() ? proposedName : QDir(folder).filePath(proposedName));
    const QString suffix = filter.section(QLatin1Char('|'), 1, 1).section(QLatin1Char(';'), 0, 0).section(
        QLatin1Char('.'), 1);
    if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')))
        dialog.setDefaultSuffix(suffix);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().front();
}

QString TWindowDialogs::ChooseFolder(const QString& caption, const QString& folder) {
    return QFileDialog::getExistingDirectory(parent_, caption, folder);
}

bool TWindowDialogs::AskNewTenderProject(TPrjAttrInput& entries) {
    // Mode 1 is the new project; changing an existing one uses mode 2.
    return AskProjectAttributes(1, entries, ui_, parent_);
}

QString TWindowDialogs::AskNewBidProject() {
    TFrm_NewProject window(
        [this](const QString& filter) {
            const QString folder = ProgramFolder() + QStringLiteral("投标文件/");
            QDir().mkpath(folder); // a missing folder would open the dialog in the working folder
            return OpenFile(QStringLiteral("打开招标文件"), folder, filter);
        },
        ui_,
        parent_);
    if (window.exec() != QDialog::Accepted)
        return {};
    return window.TenderFile();
}

void TWindowDialogs::ShowPdf(const QString& path) {
    QPdfDocument probe;
    // A load error of any kind, from a missing file or a damaged one, ends here with the message,
    // and the viewer is not opened.
    if (probe.load(path) != QPdfDocument::Error::None) {
        ui_.ShowInfo(QStringLiteral("PDF文件不存在！"), QStringLiteral("提示"));
        return;
    }
    probe.close();
    TfrmPDFReader::ShowPdf(path, TfrmPDFReader::Show, parent_);
}

void TWindowDialogs::ShowAbout() {
    // The name is appended without a separator, so ProgramFolder() must end with one.
    const TIniFile version(ProgramFolder() + QStringLiteral("Version.ini"));
    const QString home =
        version.ReadString(QStringLiteral("Update"), QStringLiteral("HomePage"), QStringLiteral("https://www.ruvo-soft.cn"));
    TfrmAboutBox box(title_, aboutText_, home, parent_);
    box.exec();
}

} // namespace ruvo
