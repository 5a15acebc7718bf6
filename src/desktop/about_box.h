#pragma once
// The about box: title, year, the maker's three lines of the settings and the program's version.

#include <QDialog>

class QLabel;

namespace ruvo {

class TfrmAboutBox : public QDialog {
    Q_OBJECT
public:
    // `aboutText`: three lines separated by "$" (company, second and third line); `homePage` may be empty.
    TfrmAboutBox(const QString& title, const QString& aboutText, const QString& homePage, QWidget* parent = nullptr);
    QLabel* lblTitle = nullptr;
    QLabel* lblYear = nullptr;
    QLabel* lblCompany = nullptr;
    QLabel* lblLine2 = nullptr;
    QLabel* lblLine3 = nullptr;
    QLabel* lblVersion = nullptr;
    QLabel* lblHomeCaption = nullptr;
    QLabel* lblHomePage = nullptr;
};

} // namespace ruvo
