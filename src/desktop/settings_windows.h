#pragma once
// The customisation windows: column settings of one grid (GridColumns.ini), menu settings of the main
// window (MenuSet.ini) and tab-sheet settings of the project window (Config.ini).

#include "customisation_settings.h"

#include <QDialog>
#include <memory>

class QMenuBar;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;
class QToolBar;
class QTreeWidget;

namespace ruvo {

class TIniFile;
class TProjectWindow;

class TfrmSetColumns : public QDialog {
    Q_OBJECT
public:
    TfrmSetColumns(const QString& iniPath, const QString& gridName, const std::vector<TGridColumnNow>& columns,
                   int rowHeight, QWidget* parent = nullptr);
    ~TfrmSetColumns() override;

    void MoveUp();
    void MoveDown();
    // The settings as the cells show them.
    TGridColumnSettings Settings() const;

    QTableWidget* DataViewClinet = nullptr;
    QSpinBox* SEDefaultRow = nullptr;
    QSpinBox* SEDetailDefaultRows = nullptr;
    QSpinBox* SERowHeight = nullptr;
    QPushButton* btnBtnPrior = nullptr;
    QPushButton* btnBtnNext = nullptr;
    QPushButton* btnBtnOK = nullptr;
    QPushButton* btnBtnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    void Fill(const std::vector<TColumnSettingRow>& rows);
    void Swap(int a, int b);
    std::unique_ptr<TIniFile> ini_;
    QString grid_;
    QStringList fields_;
};

class TfrmMenu : public QDialog {
    Q_OBJECT
public:
    TfrmMenu(const QString& iniPath, const QMenuBar* bar, const QToolBar* toolbar, QWidget* parent = nullptr);
    ~TfrmMenu() override;
    std::vector<TMenuSettingRow> Rows() const;

    QTreeWidget* DataViewSetMenu = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<TIniFile> ini_;
};

class TfrmSetTabSheet : public QDialog {
    Q_OBJECT
public:
    TfrmSetTabSheet(const QString& iniPath, const QTabWidget* pages, QWidget* parent = nullptr);
    ~TfrmSetTabSheet() override;
    std::vector<TTabSettingRow> Rows() const;

    QTreeWidget* DataViewTabSet = nullptr;
    QPushButton* btnOk = nullptr;
    QPushButton* btnCancel = nullptr;

public Q_SLOTS:
    void accept() override;

private:
    std::unique_ptr<TIniFile> ini_;
};

// `EditGridColumns`: the column settings of a grid of the project window; true after OK (the file is
// written and the grid shows the new settings). A grid the window does not have opens nothing.
bool EditGridColumns(TProjectWindow& window, const QString& gridName, QWidget* parent);
// The grid of the project window that holds the focus (or last held it), empty when none.
QString FocusedGridName(const TProjectWindow& window);
// `EditMenuSettings`: true after OK, when MenuSet.ini was written.
bool EditMenuSettings(const QString& iniPath, const QMenuBar* bar, const QToolBar* toolbar, QWidget* parent);
// `EditTabSettings`: the project window's sheets; true after OK (written and re-applied).
bool EditTabSettings(TProjectWindow& window, QWidget* parent);

} // namespace ruvo
