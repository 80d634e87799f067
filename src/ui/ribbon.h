#pragma once
#include "ui/color_scheme.h"

#include <QFrame>
#include <QIcon>
#include <QList>
#include <QToolButton>
#include <optional>

class QComboBox;
class QDateEdit;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QStackedWidget;
class QTabBar;
class QAction;

namespace mirelo::ui {

// What a ribbon item is; the language texts are applied by kind (caption, hint, items).
// Every item carries its kind in the dynamic property "ribbonKind".
enum class RibbonKind { LargeButton, Button, Bar, Tab, DateBox, DropDown, EditBox, CheckList };

QString ribbonKindName(RibbonKind k);
std::optional<RibbonKind> ribbonKind(const QObject* item);

// The caption of any ribbon item: a button's text, an application menu entry's text, a group's
// or tab's caption, or the label beside a field. Setting it updates what is shown.
QString ribbonCaption(const QObject* item);
void setRibbonCaption(QObject* item, const QString& caption);

// A large ribbon button: 32 px icon, caption below on up to two lines. text() stays the
// caption as given; only the display splits it (at a run of blanks, else near the middle when
// the caption is too wide for one line).
class RibbonLargeButton : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonLargeButton(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    QString displayText() const;

protected:
    void paintEvent(QPaintEvent* e) override;
    void changeEvent(QEvent* e) override;
};

// The check-list box of the ribbon: a button that drops down a list of tickable entries and
// stays open while they are ticked.
class RibbonCheckList : public QToolButton {
    Q_OBJECT
public:
    explicit RibbonCheckList(QWidget* parent = nullptr);

    void setItems(const QStringList& texts);
    int count() const;
    QString itemText(int i) const;
    void setItemText(int i, const QString& text);
    bool isItemChecked(int i) const;
    void setItemChecked(int i, bool on);
    // Bit i set when entry i is ticked.
    quint32 checkedBits() const;
    void setCheckedBits(quint32 bits);

signals:
    void checkedChanged();

private:
    void updateSummary();
    QListWidget* m_list = nullptr;
};

// One group of a tab: large buttons and columns of up to three fields, caption underneath.
class RibbonGroup : public QFrame {
    Q_OBJECT
public:
    explicit RibbonGroup(QWidget* parent = nullptr);
    QString caption() const;
    void setCaption(const QString& caption);

    void addLargeButton(QToolButton* button);
    void addField(QLabel* caption, QWidget* editor);

private:
    QHBoxLayout* m_content = nullptr;
    QLabel* m_caption = nullptr;
    QWidget* m_fieldColumn = nullptr;
    int m_fieldsInColumn = 0;
};

// The ribbon of the main window: the application button with its menu and the quick access
// bar on top, then a row of tabs, each holding groups of items.
class Ribbon : public QWidget {
    Q_OBJECT
public:
    explicit Ribbon(QWidget* parent = nullptr);

    // Building, in design order.
    QWidget* addTab(const QString& name, const QString& caption);
    RibbonGroup* addGroup(QWidget* tab, const QString& name, const QString& caption);
    RibbonLargeButton* addLargeButton(RibbonGroup* group, const QString& name,
                                      const QString& caption, const QIcon& icon = {});
    QLineEdit* addEdit(RibbonGroup* group, const QString& name, const QString& caption, int width);
    QDateEdit* addDate(RibbonGroup* group, const QString& name, const QString& caption);
    QComboBox* addDropDown(RibbonGroup* group, const QString& name, const QString& caption,
                           const QStringList& items, bool editable, int width);
    RibbonCheckList* addCheckList(RibbonGroup* group, const QString& name, const QString& caption,
                                  const QStringList& items, int width);

    QAction* addMenuAction(const QString& name, const QString& caption, const QIcon& icon = {});
    void addMenuSeparator();
    QToolButton* addQuickButton(const QString& name, const QString& caption, const QIcon& icon);
    QComboBox* addQuickDropDown(const QString& name, const QString& caption, int width);

    int tabCount() const;
    int currentTab() const;
    void setCurrentTab(int index);
    int indexOfTab(const QWidget* page) const;
    QString tabCaption(int index) const;
    void setTabCaption(int index, const QString& caption);

    // Every item, group and tab in the order they were added.
    const QList<QObject*>& items() const { return m_items; }

    void setScheme(Scheme s);
    Scheme scheme() const { return m_scheme; }

signals:
    void tabChanged(int index);

protected:
    bool event(QEvent* e) override;

private:
    void updateBodyHeight();
    void registerItem(QObject* item, const QString& name, RibbonKind kind);
    QLabel* fieldCaption(const QString& caption);

    QToolButton* m_appButton = nullptr;
    QMenu* m_appMenu = nullptr;
    QHBoxLayout* m_quickBar = nullptr;
    QTabBar* m_tabBar = nullptr;
    QStackedWidget* m_pages = nullptr;
    QList<QWidget*> m_tabPages;
    QList<QObject*> m_items;
    Scheme m_scheme = Scheme::Blue;
};

} // namespace mirelo::ui
