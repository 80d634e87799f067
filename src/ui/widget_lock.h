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
// destroyed meanwhile is passed over. Locks count per widget: a widget that several locks
// hold (a batch queued behind a scheduled download) is enabled when the last lets it go.
class WidgetLock {
public:
    WidgetLock() = default;
    WidgetLock(const WidgetLock&) = delete;
    WidgetLock& operator=(const WidgetLock&) = delete;
    ~WidgetLock();

    // Disables `widgets` (null entries are ignored). Widgets of an earlier lock are let go,
    // not enabled.
    void lock(const QList<QWidget*>& widgets);
    // Lets go of what the last lock disabled, enabling each widget no other lock holds.
    void unlock();

private:
    // Lets go of the held widgets; true enables those no other lock holds.
    void release(bool enable);

    QList<QPointer<QWidget>> m_widgets;
};

} // namespace mirelo::ui
