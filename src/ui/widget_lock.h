#pragma once
#include <QList>
#include <QPointer>
#include <QWidget>

class QListView;
class QTreeView;

namespace mirelo::ui {

class Ribbon;

// The widgets from which another terminal operation can be started: the ribbon, the terminal
// list and the group tree.
struct OperationStarters {
    Ribbon* ribbon = nullptr;          // dxRibbon1
    QListView* terminalList = nullptr; // cxListView1
    QTreeView* groupTree = nullptr;    // cxTreeView2

    // Those that are set.
    QList<QWidget*> widgets() const;
};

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
