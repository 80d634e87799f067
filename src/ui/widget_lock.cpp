#include "ui/widget_lock.h"

namespace mirelo::ui {

QList<QWidget*> operationStarters(QWidget* window) {
    QList<QWidget*> out;
    for (const char* name : {"dxRibbon1", "cxListView1", "cxTreeView2"})
        if (auto* w = window->findChild<QWidget*>(QLatin1String(name)))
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
