#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

namespace mirelo::ui {

// The widgets from which another terminal operation can be started: the ribbon, the terminal
// list and the group tree, those of `window` that exist.
QList<QWidget*> operationStarters(QWidget* window);

// Widgets disabled while a long operation runs and enabled again when it ends. A widget
// destroyed meanwhile is passed over.
class WidgetLock {
public:
    // Disables `widgets` (null entries are ignored). Widgets of an earlier lock are forgotten,
    // not enabled.
    void lock(const QList<QWidget*>& widgets);
    // Enables what the last lock disabled.
    void unlock();

private:
    QList<QPointer<QWidget>> m_widgets;
};

} // namespace mirelo::ui
