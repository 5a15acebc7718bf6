#pragma once
// The program's project window as the main window's child: its messages wired to the main window.

#include "project_child.h"

namespace ruvo {

class IUserInteraction;

// The factory of the project window; it refuses (no widget) when GridColumns.ini is missing.
TProjectChildFactory ProjectWindowFactory(IUserInteraction& ui);

} // namespace ruvo
