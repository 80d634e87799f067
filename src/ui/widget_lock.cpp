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

void WidgetLock::lock(const QList<QWidget*>& widgets) {
    m_widgets.clear();
    for (QWidget* w : widgets) {
        if (!w)
            continue;
        m_widgets << w;
        w->setEnabled(false);
    }
}

void WidgetLock::unlock() {
    for (const QPointer<QWidget>& w : std::as_const(m_widgets))
        if (w)
            w->setEnabled(true);
    m_widgets.clear();
}

} // namespace mirelo::ui
