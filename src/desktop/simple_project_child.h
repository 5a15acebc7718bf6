#pragma once
// A plain window of the open project: its name and its single projects. Selecting a single project
// makes it the current one and enables the import of interface data, as the project window's tree does.

#include "project_child.h"

#include <QWidget>

class QListWidget;
class QLabel;

namespace ruvo {

class TfrmMain;
class TProjectSession;

class TfrmSimpleChild : public QWidget {
    Q_OBJECT
public:
    TfrmSimpleChild(TProjectSession& session, TfrmMain& main);
    QListWidget* lstSPrj = nullptr;
    QLabel* lblProject = nullptr;
    QLabel* lblUnit = nullptr;

    void RefreshGrids();
    void ToggleNavigation();

private:
    TProjectSession& session_;
    TfrmMain& main_;
};

// The plain window with its callbacks.
TProjectChild MakeSimpleProjectChild(TProjectSession& session, TfrmMain& main);

} // namespace ruvo
