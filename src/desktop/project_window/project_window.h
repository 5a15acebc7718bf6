#pragma once
// The window of the open project: navigation tree, tab sheets with the table grids, the role and
// customisation states, and IChildD over the grids for the tools that read the project.

#include "ichildd.h"
#include "project_session.h"
#include "user_interaction.h"

#include <QString>
#include <QWidget>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QPoint;
class QPushButton;
class QSplitter;
class QTreeWidget;
class QTreeWidgetItem;
class QTabWidget;
class QTableView;
class QTextEdit;

namespace ruvo {

class IShellDialogs;
class TDataControl;
enum class TBindingKind;
enum class TableId : int;

class TProjectWindow : public QWidget, public IChildD {
    Q_OBJECT
public:
    // The session has the project loaded (OpenProjectWindow); `newProject` applies the start of a
    // new project (project name into the basic information, focus on 基本信息).
    TProjectWindow(TProjectSession& session, IUserInteraction& ui, bool newProject = false,
                   QWidget* parent = nullptr);
    ~TProjectWindow() override;

    // False with "列配置文件不存在,无法打开...." when the program folder has no GridColumns.ini.
    static bool CanOpen(const TProjectSession& session, IUserInteraction& ui);

    TProjectSession& Session() { return session_; }
    // File dialogs and the PDF viewer the pages use; the window's own dialogs until set.
    void SetDialogs(IShellDialogs* dialogs);

    // The fee panel of a new project or single project: its selectors from 费率设置.ini, hidden when
    // rates are kept per specialty (the session applied the table templates).
    void ApplyFeeTemplate();
    // The fee selectors' choices and the fee columns from "费率设置.ini"; with `restore` the
    // project's own selections.
    void LoadFeeSettings(const QString& iniPath, bool restore);
    void SaveFeeSettings();
    // Template commands of a grid (`ext` "JBXX", "FL", …). Import with an empty `ext` loads the file
    // `folderOrPath` when it exists, without a dialog or a message.
    bool ExportTemplate(const QString& gridName, const QString& ext);
    bool ImportTemplate(const QString& gridName, const QString& folderOrPath, const QString& ext = QString());
    // "导入其他专业组价明细" and the two buttons of an other-specialty row's 内容 cell.
    bool ImportOtherSpecialtyPdf();
    void ShowOtherSpecialtyPdf(int row);
    bool DeleteOtherSpecialty(int row);

    // IChildD
    void CommitEdits(bool saveToFiles, const ProgressCallback& progress = {}) override;
    void RefreshGrids() override;
    QByteArray GetBidExplanation(bool asText) override;
    QByteArray GetTenderExplanation(bool asText) override;
    QString GetTaxRegion() override;
    QString GetProjectCategory() override;
    QString GetProjectNature() override;
    QString GetBidderName() override;
    QString GetProjectName() override;
    bool CheckRequired() override;
    // Selects the table's sheet (and single project) and focuses the 1-based row; always 0.
    int GotoRow(int sprjIndex, const QString& tableCode, int rowNumber);
    // `table` is JZGC, JDGC, JSGC or CSXM.
    void MarkMainItem(const QString& table, const QString& rowGuid, bool value);
    void MarkReviewedMaterial(const QString& rowGuid, bool value);

    // Single projects (the tree's pop-up commands without their dialogs).
    void SwitchSingleProject(int index);
    bool NewSingleProject(const QString& name);
    bool DeleteSingleProject(int index);
    bool RenameSingleProject(int index, const QString& name);

    // The customisation state of the program run.
    static bool Customisation();
    // The access-code prompt (Alt+Up): toggles the state when the code is right.
    bool AskToggleCustomisation();
    void SetCustomisation(bool on);

    void ApplyViewSettings();
    void ApplyReadOnlyState();
    // Applies GridColumns.ini again to one grid (after the column settings window).
    void ApplyGridColumns(const QString& gridName);

    // The close query; true when the window may close (the project is then closed).
    bool CloseQuery();

    // The row and template commands of a grid as shown above it, and its pop-up menu offering the
    // same (owned by the caller).
    std::vector<QPushButton*> GridCommands(const QString& gridName) const;
    QMenu* GridMenuFor(const QString& gridName);

    // Grids and their bindings by component name; nullptr when there is none.
    QTableView* Grid(const QString& name) const;
    TDataControl* Binding(const QString& gridName) const;
    QTreeWidget* Tree() const;
    QTabWidget* Pages() const;
    QTextEdit* TenderExplanationEditor() const;
    QTextEdit* BidExplanationEditor() const;
    // The navigation panel (项目导航栏).
    void SetNavigationVisible(bool visible);
    bool NavigationVisible() const;

Q_SIGNALS:
    // wParam/lParam of the state message to the main window: (0, role) closed or customisation off
    // as (1, role), (0, 2) customisation on.
    void stateMessage(int wParam, int lParam);
    // 2 on a single-project node, 0 on any other node.
    void importButtonsMessage(int wParam);
    void createdMessage(int wParam);
    // 项目属性 of the tree's pop-up menu: the attributes window in modify mode.
    void attributesRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    struct ButtonDef;
    // The row commands of a grid, and with them the export and import of the grid's template.
    static std::vector<ButtonDef> RowButtons();
    static std::vector<ButtonDef> WithTemplateButtons(const char* exportText, const char* importText);

    // Building the window, part by part.
    void BuildNavigation(QSplitter* split);
    void BuildBasicInformation();
    void BuildFeeSettings();
    void BuildBoqSheets();
    void BuildBoqSheet(QWidget* sheet, const char* gridName, const char* prefix, TableId table);
    void BuildTableSheets();
    void BuildOtherSpecialty();
    void BuildGridSheet(QWidget* sheet, const char* gridName, TBindingKind kind, std::optional<TableId> table,
                        const std::vector<ButtonDef>& defs);
    void AddButtons(QWidget* panel, const QString& gridName, const std::vector<ButtonDef>& defs, bool governed);
    // A grid over its binding (a plain one of `kind` when none is given), registered under `name`.
    QTableView* AddGrid(QWidget* parentWidget, const QString& name, TBindingKind kind, std::optional<TableId> table,
                        TDataControl* binding = nullptr);
    void ConnectTreeAndMenus();
    void TreeFocusChanged(QTreeWidgetItem* cur, QTreeWidgetItem* prev);
    void TreeMenu(const QPoint& pos);
    void GridMenu(const QString& gridName, const QPoint& pos);
    void StartNewProject();

    // Moves the edits of the grids, the explanation editors and the fee selectors into the session.
    void TakeEdits();
    void CommitOpenEditors();
    void BuildTree();
    QTreeWidgetItem* AddSPrjNode(QTreeWidgetItem* project, const QString& name);
    QTreeWidgetItem* ProjectNode() const;
    void PaintNodes();
    IShellDialogs& Dialogs();
    void TemplateButton(const QString& gridName, const QString& text);
    void ExcelButton(const QString& gridName, bool import); // excel_windows.cpp
    void FollowProjectName();

    struct Impl;
    std::unique_ptr<Impl> d;
    TProjectSession& session_;
    IUserInteraction& ui_;
};

} // namespace ruvo
