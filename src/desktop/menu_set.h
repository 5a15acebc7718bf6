#pragma once
// MenuSet.ini applied to the main window's items: per role and state each menu and toolbar item,
// by its component name, gets its caption, visibility and enabled state.

#include <QList>
#include <QString>

class QAction;
class QMenuBar;
class QToolBar;

namespace ruvo {

class TIniFile;

// "Zb_initialize", "Zb_New", "Tb_initialize" or "tb_new".
QString MenuSetSection(bool isTender, bool projectOpen);

// The items MenuSet.ini speaks of: every menu-bar item at every level (separators below the top level
// skipped) and every top-level toolbar item that is not a separator. Items generated from data (the
// report lists) carry the property "ruvoGenerated" and are left out.
QList<QAction*> MenuSetItems(const QMenuBar* bar, const QToolBar* toolbar);

// Caption from "_Caption" (default the current one), visibility and enabled state from `section`
// (default false each).
void ApplyMenuSet(const TIniFile& ini, const QString& section, const QMenuBar* bar, const QToolBar* toolbar);
// Every item visible and enabled.
void EnableAllItems(const QMenuBar* bar, const QToolBar* toolbar);

} // namespace ruvo
