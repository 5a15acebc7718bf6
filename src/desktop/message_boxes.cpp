/*
 * Builds message boxes and runs them, along with a password and a version dialog, as blocking
 * calls that return the user's answer. MakeMessageBox prepares a box without showing it; Run shows
 * it and turns Qt's button code into a TButton, and the info and question calls go through Run.
 * ShowWarning runs its own box because it has to swap the icon first. Only the parent window is
 * kept between calls.
 */
#include "message_boxes.h"

#include "password_window.h"
#include "program_folder.h"
#include "version_check.h"
#include "version_window.h"

#include <QAbstractButton>
#include <QGridLayout>
#include <QSpacerItem>
#include <algorithm>
#include <QGuiApplication>

namespace ruvo {

namespace {
constexpr int kMessageBoxMinWidth = 280;
}

void WidenForTitle(QMessageBox& box) {
    // A box as narrow as a short text leaves the title bar no room: the caption showed as "…". The
    // box lays itself out again when its icon changes, so this comes last.
    if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
        // The larger figure wins: a caption 90 pixels wide gives 250, so 280 is used, while one of
        // 200 gives 360.
        const int titleWidth = box.fontMetrics().horizontalAdvance(box.windowTitle()) + 160;
        // The spacer takes a new row below the others and spans every column, so the box widens as
        // a whole. The grid owns it from here on.
        grid->addItem(new QSpacerItem(std::max(kMessageBoxMinWidth, titleWidth), 0, QSizePolicy::Minimum,
                                      QSizePolicy::Expanding),
                      grid->rowCount(), 0, 1, grid->columnCount());
    }
}

std::unique_ptr<QMessageBox> MakeMessageBox(TMessageKind kind, const QString& text, const QString& caption,
                                            QWidget* parent) {
    auto box = std::make_unique<QMessageBox>(parent);
    box->setWindowTitle(caption);
    box->setText(text);
    box->setWindowModality(Qt::ApplicationModal);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    switch (kind) {
    case TMessageKind::Info:
        box->setIcon(QMessageBox::Information);
        box->setStandardButtons(QMessageBox::Ok);
        break;
    case TMessageKind::OkCancel:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        break;
    case TMessageKind::YesNo:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
    case TMessageKind::YesNoCancel:
        box->setIcon(QMessageBox::Question);
        box->setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        break;
    }
    // Qt's own texts would follow the translations installed, which the program does not ship.
    const std::pair<QMessageBox::StandardButton, const char16_t*> texts[] = {
        {QMessageBox::Ok, u"确定"}, {QMessageBox::Cancel, u"取消"}, {QMessageBox::Yes, u"是"}, {QMessageBox::No, u"否"}};
    // button() gives null for a button this kind lacks, so one table serves all four kinds. The
    // buttons must exist before this loop. Only their captions change; Run still tells them apart
    // by their standard codes.
    for (const auto& [button, label] : texts)
        if (QAbstractButton* b = box->button(button))
            b->setText(QString::fromUtf16(label));
    WidenForTitle(*box);
    return box;
}

TButton TWindowInteraction::Run(TMessageKind kind, const QString& text, const QString& caption) {
    auto box = MakeMessageBox(kind, text, caption, parent_);
    // A busy cursor set by the caller would otherwise stay over the box while it waits for a
    // click. One level of the cursor stack is dropped and not put back afterwards.
    QGuiApplication::restoreOverrideCursor();
    switch (box->exec()) {
    case QMessageBox::Ok:
        return TButton::Ok;
    case QMessageBox::Yes:
        return TButton::Yes;
    case QMessageBox::No:
        return TButton::No;
    // Esc in a box that has a Cancel button ends up here too.
    default:
        return TButton::Cancel;
    }
}

void TWindowInteraction::ShowInfo(const QString& text, const QString& caption) {
    Run(TMessageKind::Info, text, caption);
}
void TWindowInteraction::ShowWarning(const QString& text, const QString& caption) {
    auto box = MakeMessageBox(TMessageKind::Info, text, caption, parent_);
    box->setIcon(QMessageBox::Warning);
    WidenForTitle(*box);
    QGuiApplication::restoreOverrideCursor();
    box->exec();
}
TButton TWindowInteraction::AskOkCancel(const QString& text, const QString& caption) {
    return Run(TMessageKind::OkCancel, text, caption);
}
TButton TWindowInteraction::AskYesNo(const QString& text, const QString& caption) {
    return Run(TMessageKind::YesNo, text, caption);
}
TButton TWindowInteraction::AskYesNoCancel(const QString& text, const QString& caption) {
    return Run(TMessageKind::YesNoCancel, text, caption);
}

std::optional<QString> TWindowInteraction::AskPassword() { return AskProjectPassword(QString()); }

// Nothing means the window was cancelled, which keeps a cancel apart from an entry. AskPassword
// shares this path.
std::optional<QString> TWindowInteraction::AskProjectPassword(const QString& fileName) {
    TfrmInput window(parent_, fileName);
    if (window.exec() != QDialog::Accepted)
        return std::nullopt;
    return window.Entry();
}

void TWindowInteraction::ShowVersionWindow(int result, const QString& programVersion, const QString& fileVersion) {
    // The area and address come from the two Version.ini files the versions were read from.
    const VersionRecord program = VersionRecord::FromVersionIni(ProgramFolder() + QStringLiteral("Version.ini"));
    // Folder and file name are joined without a separator, so the folder text has to end in one.
    const VersionRecord file = VersionRecord::FromVersionIni(WorkingFolder() + QStringLiteral("Version.ini"));
    // The version numbers shown are the ones passed in; only area and address are taken from the
    // files.
    Tfrm_UpdateProgram window(result, VersionRecord(programVersion, program.AreaName(), program.UpdateURL()),
                              VersionRecord(fileVersion, file.AreaName(), file.UpdateURL()), parent_);
    window.exec();
}

} // namespace ruvo
