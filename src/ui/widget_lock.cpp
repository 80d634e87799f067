/*
 * Disables the widgets that start terminal operations and enables them again, counting holds per
 * widget in a dynamic property so that several WidgetLocks can overlap. Each lock keeps QPointers
 * to what it disabled, and release lowers each live widget's count.
 */
#include "ui/widget_lock.h"

#include "ui/ribbon.h"

#include <QListView>
#include <QTreeView>

namespace mirelo::ui {

QList<QWidget*> OperationStarters::widgets() const {
    QList<QWidget*> out;
    for (QWidget* w : {static_cast<QWidget*>(ribbon), static_cast<QWidget*>(terminalList),
                       static_cast<QWidget*>(groupTree)})
        if (w)
            out << w;
    return out;
}

namespace {
// How many locks hold a widget, kept on the widget so that it goes with it.
constexpr const char* kHolds = "_mireloLockHolds";

int holds(const QWidget* w) {
    return w->property(kHolds).toInt();
}
} // namespace

WidgetLock::~WidgetLock() {
    release(false);
}

void WidgetLock::lock(const QList<QWidget*>& widgets) {
    release(false);
    for (QWidget* w : widgets) {
        if (!w || m_widgets.contains(w))
            continue;
        m_widgets << w;
        // Example: two locks on the ribbon raise its count to 2. The first unlock leaves 1 and the
        // ribbon stays disabled; the second brings it to 0 and enables it.
        w->setProperty(kHolds, holds(w) + 1);
        w->setEnabled(false);
    }
}

void WidgetLock::unlock() {
    release(true);
}

void WidgetLock::release(bool enable) {
    for (const QPointer<QWidget>& w : std::as_const(m_widgets)) {
        if (!w)
            continue;
        // qMax keeps the count from going below zero.
        const int left = qMax(0, holds(w) - 1);
        w->setProperty(kHolds, left);
        if (enable && left == 0)
            w->setEnabled(true);
    }
    m_widgets.clear();
}

} // namespace mirelo::ui
