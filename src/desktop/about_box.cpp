/*
 * Builds the whole dialog in its constructor: named labels are filled from the title, the maker's
 * text, the home page and the build's version, then stacked above an OK button that accepts the
 * dialog. Nothing is refreshed afterwards, so the year shown is that of the moment the box was
 * created. Parts without content stay empty or are hidden.
 */
#include "about_box.h"

#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

TfrmAboutBox::TfrmAboutBox(const QString& title, const QString& aboutText, const QString& homePage, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("frmAboutBox"));
    setWindowTitle(QStringLiteral("关于"));
    // The dialog is the parent and so deletes the labels; each object name repeats the member's
    // name, which lets findChild reach it.
    auto make = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    lblTitle = make("lblTitle");
    lblTitle->setText(title);
    QFont big = lblTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.4);
    big.setBold(true);
    lblTitle->setFont(big);
    lblYear = make("lblYear");
    lblYear->setText(QString::number(QDate::currentDate().year()));
    lblCompany = make("lblCompany");
    lblLine2 = make("lblLine2");
    lblLine3 = make("lblLine3");
    // Only a text of exactly three lines is the maker's; anything else leaves the lines empty.
    const QStringList lines = QString(aboutText).replace(QLatin1Char('$'), QLatin1Char('\n')).split(QLatin1Char('\n'));
    // "A$B$C" gives three parts and fills the labels; "A$B" gives two and "A$B$C$" four, the last
    // one empty, so both leave them blank.
    if (lines.size() == 3) {
        lblCompany->setText(lines[0].trimmed());
        lblLine2->setText(lines[1].trimmed());
        lblLine3->setText(lines[2].trimmed());
    }
    lblVersion = make("lblVersion");
    // The program's version as its build records it, in four parts.
    QStringList parts = QStringLiteral(RUVO_VERSION).split(QLatin1Char('.'));
    while (parts.size() < 4)
        parts << QStringLiteral("0");
    lblVersion->setText(QStringLiteral("版本： ") + parts.mid(0, 4).join(QLatin1Char('.')));
    lblHomeCaption = make("lblHomeCaption");
    lblHomeCaption->setText(QStringLiteral("公司网址："));
    lblHomePage = make("lblHomePage");
    // Both %1 take the escaped address, so an "&" or a quote in it cannot break the markup.
    lblHomePage->setText(homePage.isEmpty() ? QString()
                                            : QStringLiteral("<a href=\"%1\">%1</a>").arg(homePage.toHtmlEscaped()));
    lblHomePage->setOpenExternalLinks(true);
    lblHomeCaption->setVisible(!homePage.isEmpty());
    lblHomePage->setVisible(!homePage.isEmpty());

    auto* ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOk"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle);
    layout->addWidget(lblCompany);
    layout->addWidget(lblLine2);
    layout->addWidget(lblLine3);
    layout->addWidget(lblVersion);
    layout->addWidget(lblYear);
    auto* home = new QHBoxLayout;
    home->addWidget(lblHomeCaption);
    home->addWidget(lblHomePage, 1);
    layout->addLayout(home);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    layout->addLayout(buttons);
    setMinimumWidth(360);
}

} // namespace ruvo
