/*
 * Joins a project window to the main window in both directions. Calls from the main window go
 * through the callbacks stored in the returned child; news from the window comes back through
 * signal connections. The factory keeps `ui` by reference, so that object has to outlive it and
 * the windows it makes.
 */
#include "project_window_child.h"

#include "main_window.h"
#include "project_attr_window.h"
#include "project_window.h"

namespace ruvo {

TProjectChildFactory ProjectWindowFactory(IUserInteraction& ui) {
    return [&ui](TProjectSession& session, TfrmMain& main, bool newProject) {
        TProjectChild child;
        if (!TProjectWindow::CanOpen(session, ui))
            return child;
        auto* w = new TProjectWindow(session, ui, newProject);
        child.widget = w;
        child.closeQuery = [w] { return w->CloseQuery(); };
        child.refreshGrids = [w] { w->RefreshGrids(); };
        child.toggleNavigation = [w] { w->SetNavigationVisible(!w->NavigationVisible()); };
        QObject::connect(w, &TProjectWindow::importButtonsMessage, &main, &TfrmMain::SetImportButtons);
        // Closing is the main window's own state change; the customisation state is the window's.
        QObject::connect(w, &TProjectWindow::stateMessage, &main, [&main](int state, int role) {
            // Customisation on arrives as (0, 2) and off as (1, role). A close, (0, role) with
            // another role, matches neither branch.
            if (role == 2)
                main.SetCustomisation(true);
            else if (state == 1)
                main.SetCustomisation(false);
        });
        // The dialog works on its own copy, so cancelling leaves the session's attributes as they
        // were.
        QObject::connect(w, &TProjectWindow::attributesRequested, &main, [&session, &ui, &main] {
            TPrjAttrInput entries = AttributesForEditing(session.Attributes());
            if (AskProjectAttributes(2, entries, ui, &main))
                session.ModifyAttributes(entries);
        });
        return child;
    };
}

} // namespace ruvo
