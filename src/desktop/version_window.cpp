/*
 * Tells the user that the program and a project file differ in version, with the details of both
 * records side by side. Below them a single link carries the message and leads to the program's
 * update address. The dialog only informs: what happens to the file afterwards is up to the
 * caller.
 */
#include "version_window.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {
namespace {

// The labels and the layout belong to the box and the box to `parent`, so Qt deletes them all with
// the dialog.
QGroupBox* RecordBox(const QString& title, const VersionRecord& record, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* form = new QFormLayout(box);
    form->addRow(QStringLiteral("版本号："), new QLabel(record.VersionNo(), box));
    form->addRow(QStringLiteral("地区："), new QLabel(record.AreaName(), box));
    form->addRow(QStringLiteral("计价规范："), new QLabel(record.PriceStandard(), box));
    return box;
}

} // namespace

// Only 0 means the file cannot be used with this program; every other value gives the text for a
// usable but different version.
QString VersionWindowText(int result) {
    return result == 0 ? QStringLiteral("主程序版本与文件版本不一致，请下载相应的程序打开此文件")
                       : QStringLiteral("当前版本不一致,但可以兼容使用，建议更新");
}

Tfrm_UpdateProgram::Tfrm_UpdateProgram(int result, const VersionRecord& program, const VersionRecord& file,
                                       QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frm_UpdateProgram"));
    setWindowTitle(QStringLiteral("文件版本提示"));
    auto* boxes = new QHBoxLayout;
    auto* programBox = RecordBox(QStringLiteral("主程序版本"), program, this);
    programBox->setObjectName(QStringLiteral("gbProgram"));
    auto* fileBox = RecordBox(QStringLiteral("文件版本"), file, this);
    fileBox->setObjectName(QStringLiteral("gbFile"));
    boxes->addWidget(programBox);
    boxes->addWidget(fileBox);

    lblLink = new QLabel(this);
    lblLink->setObjectName(QStringLiteral("lblLink"));
    const QString url = program.UpdateURL();
    // Escaping keeps quotes and ampersands of the address inside the href. Both values go into one
    // arg() call because chained calls would take a "%20" in the address for a place marker.
    lblLink->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), VersionWindowText(result)));
    lblLink->setToolTip(url);
    // Without this the label would only emit linkActivated, and a click would open nothing.
    lblLink->setOpenExternalLinks(true);
    lblLink->setWordWrap(true);

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(boxes);
    layout->addWidget(lblLink);
    layout->addLayout(buttons);
}

} // namespace ruvo
