#pragma once
// How the main window gets the window of the open project: a factory that builds it over the
// session. The project window of the program registers itself here; until then a plain window listing
// the single projects serves.

#include <QWidget>
#include <functional>

namespace ruvo {

class TfrmMain;
class TProjectSession;

// The project window as the main window uses it. Empty callbacks take the session's defaults.
struct TProjectChild {
    QWidget* widget = nullptr;              // null: the window refused to open (it showed why)
    std::function<bool()> closeQuery;       // true when the project closed; default: the session's
    std::function<void()> refreshGrids;     // after an import changed the tables
    std::function<void()> toggleNavigation; // "项目导航栏"
};

// Builds the project window for the session's open project (`newProject` for one just created); the
// main window puts the widget into its MDI area and owns it.
using TProjectChildFactory = std::function<TProjectChild(TProjectSession& session, TfrmMain& main, bool newProject)>;

} // namespace ruvo
