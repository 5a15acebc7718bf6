/*
 * Flattens the menu bar and the tool bar into one list of actions, then sets their visibility and
 * enabled state, either from an ini section chosen by role and project state or all on. Both
 * setters work from the same list, so an action it leaves out is touched by neither.
 */
#include "menu_set.h"

#include "ini_file.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QVariant>

namespace ruvo {
namespace {

bool Generated(const QAction* a) { return a->property("ruvoGenerated").toBool(); }

void Walk(const QList<QAction*>& actions, bool topLevel, QList<QAction*>& into) {
    for (QAction* a : actions) {
        // Skipping a generated action also skips its submenu, so the entries below it need no
        // property of their own.
        if (Generated(a))
            continue;
        if (!a->isSeparator() || topLevel)
            into << a;
        if (QMenu* sub = a->menu())
            Walk(sub->actions(), false, into);
    }
}

} // namespace

QString MenuSetSection(bool isTender, bool projectOpen) {
    if (isTender)
        return projectOpen ? QStringLiteral("Zb_New") : QStringLiteral("Zb_initialize");
    return projectOpen ? QStringLiteral("tb_new") : QStringLiteral("Tb_initialize");
}

QList<QAction*> MenuSetItems(const QMenuBar* bar, const QToolBar* toolbar) {
    QList<QAction*> items;
    if (bar)
        Walk(bar->actions(), true, items);
    if (toolbar)
        for (QAction* a : toolbar->actions())
            if (!a->isSeparator() && !Generated(a))
                items << a;
    return items;
}

// For a tender with an open project the section is Zb_New: an item named X reads XVisible and
// XEnabled there, but XCaption from _Caption, which serves all four sections.
void ApplyMenuSet(const TIniFile& ini, const QString& section, const QMenuBar* bar, const QToolBar* toolbar) {
    for (QAction* a : MenuSetItems(bar, toolbar)) {
        const QString name = a->objectName();
        a->setText(ini.ReadString(QStringLiteral("_Caption"), name + QStringLiteral("Caption"), a->text()));
        a->setVisible(ini.ReadBool(section, name + QStringLiteral("Visible"), false));
        a->setEnabled(ini.ReadBool(section, name + QStringLiteral("Enabled"), false));
    }
}

void EnableAllItems(const QMenuBar* bar, const QToolBar* toolbar) {
    for (QAction* a : MenuSetItems(bar, toolbar)) {
        a->setVisible(true);
        a->setEnabled(true);
    }
}

} // namespace ruvo
