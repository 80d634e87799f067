/*
 * Builds the main window's ribbon out of plain Qt widgets and gives every item one way to be found
 * and captioned. registerItem tags each item with its object name and a kind string in a dynamic
 * property; ribbonKind reads that string back, and ribbonCaption and setRibbonCaption use the kind
 * to reach the button or action text, the group caption, the tab bar text or a separate caption
 * label stored in another dynamic property. Ribbon keeps a tab bar and a stacked widget of pages
 * in step, inserts groups before each page's closing stretch, and stacks fields in columns of
 * three inside a group. After each addition, updateBodyHeight pins the body to the tallest page.
 * RibbonLargeButton and RibbonCheckList are the two custom item widgets: an icon button with a
 * two-line caption, and a drop-down of tickable entries summarised in the button text.
 */
#include "ui/ribbon.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTabBar>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace mirelo::ui {

namespace {

// Dynamic property names: the kind string on every registered item, the QObject* of a field's
// caption label, and the owning Ribbon stored on each tab page.
constexpr const char* kKindProperty = "ribbonKind";
constexpr const char* kCaptionLabelProperty = "ribbonCaptionLabel";
constexpr const char* kOwnerProperty = "ribbonOwner";

// kFieldHeight is the fixed height of every field editor; kFieldsPerColumn makes a group open a
// new column after three fields.
constexpr int kLargeIcon = 32;
constexpr int kFieldHeight = 22;
constexpr int kFieldsPerColumn = 3;

// The one table between kinds and their property strings, searched linearly in both directions; a
// kind left out of it gets an empty name and can never be read back.
const QList<std::pair<RibbonKind, const char*>>& kindNames() {
    static const QList<std::pair<RibbonKind, const char*>> names = {
        {RibbonKind::LargeButton, "LargeButton"},
        {RibbonKind::Button, "Button"},
        {RibbonKind::Bar, "Bar"},
        {RibbonKind::Tab, "Tab"},
        {RibbonKind::DateBox, "DateBox"},
        {RibbonKind::DropDown, "DropDown"},
        {RibbonKind::EditBox, "EditBox"},
        {RibbonKind::CheckList, "CheckList"},
    };
    return names;
}

// Gives null when the property was never set or does not point at a QLabel, so callers fall back
// to an empty caption.
QLabel* captionLabelOf(const QObject* item) {
    return qobject_cast<QLabel*>(item->property(kCaptionLabelProperty).value<QObject*>());
}

} // namespace

// Returns an empty string for a kind that is not in the table.
QString ribbonKindName(RibbonKind k) {
    for (const auto& [kind, name] : kindNames())
        if (kind == k)
            return QString::fromLatin1(name);
    return {};
}

// A null item, or one without a known "ribbonKind" string, yields nullopt, so untagged objects are
// ignored by the caption functions.
std::optional<RibbonKind> ribbonKind(const QObject* item) {
    if (!item)
        return std::nullopt;
    const QString name = item->property(kKindProperty).toString();
    for (const auto& [kind, n] : kindNames())
        if (name == QLatin1String(n))
            return kind;
    return std::nullopt;
}

QString ribbonCaption(const QObject* item) {
    const auto kind = ribbonKind(item);
    if (!kind)
        return {};
    // Within a kind the cast decides: a Button may be a QToolButton (quick bar, large button) or a
    // QAction (application menu entry), since both are registered as Button.
    switch (*kind) {
    case RibbonKind::LargeButton:
    case RibbonKind::Button:
        if (auto* b = qobject_cast<const QToolButton*>(item))
            return b->text();
        if (auto* a = qobject_cast<const QAction*>(item))
            return a->text();
        return {};
    case RibbonKind::Bar:
        if (auto* g = qobject_cast<const RibbonGroup*>(item))
            return g->caption();
        return {};
    // A tab page does not hold its caption; the text lives in the owning Ribbon's tab bar, reached
    // through the owner property and the page's position in m_tabPages.
    case RibbonKind::Tab:
        if (auto* r = qobject_cast<Ribbon*>(item->property(kOwnerProperty).value<QObject*>()))
            return r->tabCaption(r->indexOfTab(qobject_cast<const QWidget*>(item)));
        return {};
    // For the field kinds, the caption is the separate label set beside the editor, not text of
    // the editor itself.
    case RibbonKind::DateBox:
    case RibbonKind::DropDown:
    case RibbonKind::EditBox:
    case RibbonKind::CheckList:
        if (QLabel* l = captionLabelOf(item))
            return l->text();
        return {};
    }
    return {};
}

void setRibbonCaption(QObject* item, const QString& caption) {
    const auto kind = ribbonKind(item);
    if (!kind)
        return;
    switch (*kind) {
    case RibbonKind::LargeButton:
    case RibbonKind::Button:
        // updateGeometry is needed because RibbonLargeButton::sizeHint depends on the text, so the
        // group layout must be told to re-measure.
        if (auto* b = qobject_cast<QToolButton*>(item)) {
            b->setText(caption);
            b->updateGeometry();
        } else if (auto* a = qobject_cast<QAction*>(item)) {
            a->setText(caption);
        }
        return;
    case RibbonKind::Bar:
        if (auto* g = qobject_cast<RibbonGroup*>(item))
            g->setCaption(caption);
        return;
    case RibbonKind::Tab:
        if (auto* r = qobject_cast<Ribbon*>(item->property(kOwnerProperty).value<QObject*>()))
            r->setTabCaption(r->indexOfTab(qobject_cast<const QWidget*>(item)), caption);
        return;
    case RibbonKind::DateBox:
    case RibbonKind::DropDown:
    case RibbonKind::EditBox:
    case RibbonKind::CheckList:
        if (QLabel* l = captionLabelOf(item))
            l->setText(caption);
        return;
    }
}

// ---- RibbonLargeButton ---------------------------------------------------------------------

RibbonLargeButton::RibbonLargeButton(QWidget* parent) : QToolButton(parent) {
    setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    setIconSize(QSize(kLargeIcon, kLargeIcon));
    setAutoRaise(true);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Example: "Export  Records" has its run of blanks at 6, end moves to 8, and the result is
// "Export\nRecords". A run at position 0 is not used, and a run that reaches the end of the
// caption falls through to the width check.
QString RibbonLargeButton::displayText() const {
    const QString caption = text();
    // A run of two or more blanks is where the caption is meant to break.
    const qsizetype run = caption.indexOf(QLatin1String("  "));
    if (run > 0) {
        qsizetype end = run;
        while (end < caption.size() && caption.at(end) == QLatin1Char(' '))
            ++end;
        if (end < caption.size())
            return caption.left(run) + QLatin1Char('\n') + caption.mid(end);
    }
    const QFontMetrics fm = fontMetrics();
    // A caption up to 76 px wide stays on one line; a caption with no blank stays whole even when
    // wider.
    if (fm.horizontalAdvance(caption) <= 76 || !caption.contains(QLatin1Char(' ')))
        return caption;
    // Too wide for one line: break at the blank nearest the middle.
    const qsizetype mid = caption.size() / 2;
    qsizetype best = -1;
    for (qsizetype i = 0; i < caption.size(); ++i)
        if (caption.at(i) == QLatin1Char(' ') && (best < 0 || qAbs(i - mid) < qAbs(best - mid)))
            best = i;
    return caption.left(best) + QLatin1Char('\n') + caption.mid(best + 1).trimmed();
}

// Example: a 32 px icon and a caption 50 px wide give width 62; a caption only 20 px wide still
// gets the minimum 44. The height always reserves two text lines plus 12 px padding.
QSize RibbonLargeButton::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    const QSize text = fm.size(Qt::TextShowMnemonic, displayText());
    // Two caption lines always, so that the buttons of a row line up.
    const int w = qMax(qMax(iconSize().width(), text.width()) + 12, 44);
    const int h = iconSize().height() + 2 * fm.height() + 12;
    return {w, h};
}

void RibbonLargeButton::paintEvent(QPaintEvent*) {
    QStylePainter p(this);
    QStyleOptionToolButton opt;
    initStyleOption(&opt);
    // The style centres the caption in the room below the icon; an empty second line keeps
    // a one-line caption right under its icon, in line with the two-line ones.
    opt.text = displayText();
    if (!opt.text.contains(QLatin1Char('\n')))
        opt.text += QStringLiteral("\n ");
    p.drawComplexControl(QStyle::CC_ToolButton, opt);
}

// A new font changes the caption metrics and so the size hint; the event is still passed to
// QToolButton.
void RibbonLargeButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::FontChange)
        updateGeometry();
    QToolButton::changeEvent(e);
}

// ---- RibbonCheckList -----------------------------------------------------------------------

RibbonCheckList::RibbonCheckList(QWidget* parent) : QToolButton(parent) {
    // InstantPopup opens the menu on any click. The list is the menu's only content, placed
    // through a QWidgetAction, so the entries are list items rather than menu actions.
    setPopupMode(QToolButton::InstantPopup);
    setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(this);
    m_list = new QListWidget(menu);
    m_list->setFrameShape(QFrame::NoFrame);
    auto* action = new QWidgetAction(menu);
    action->setDefaultWidget(m_list);
    menu->addAction(action);
    setMenu(menu);
    // Every change of an entry, whether made by the user or by setItemChecked, refreshes the
    // button text and emits checkedChanged.
    connect(m_list, &QListWidget::itemChanged, this, [this] {
        updateSummary();
        emit checkedChanged();
    });
}

void RibbonCheckList::setItems(const QStringList& texts) {
    // Blocking the list's signals keeps clear() and the new items from emitting checkedChanged per
    // entry; the summary is refreshed once at the end instead.
    const QSignalBlocker block(m_list);
    m_list->clear();
    for (const QString& t : texts) {
        auto* it = new QListWidgetItem(t, m_list);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    // The list is made exactly tall enough for all rows (at least one row's room for an empty
    // list) plus 4 px, and wide enough for its widest entry plus room for the check box.
    m_list->setFixedHeight(m_list->sizeHintForRow(0) * qMax(1, int(texts.size())) + 4);
    m_list->setMinimumWidth(m_list->sizeHintForColumn(0) + 24);
    updateSummary();
}

int RibbonCheckList::count() const {
    return m_list->count();
}

// An index out of range yields an empty string here; the setters below ignore it and isItemChecked
// reports false.
QString RibbonCheckList::itemText(int i) const {
    return i >= 0 && i < count() ? m_list->item(i)->text() : QString();
}

void RibbonCheckList::setItemText(int i, const QString& text) {
    if (i >= 0 && i < count())
        m_list->item(i)->setText(text);
}

bool RibbonCheckList::isItemChecked(int i) const {
    return i >= 0 && i < count() && m_list->item(i)->checkState() == Qt::Checked;
}

void RibbonCheckList::setItemChecked(int i, bool on) {
    if (i >= 0 && i < count())
        m_list->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

// Only the first 32 entries map to bits; later entries are neither reported nor set. Example:
// entries 0 and 2 ticked give 0b101, i.e. 5.
quint32 RibbonCheckList::checkedBits() const {
    quint32 bits = 0;
    for (int i = 0; i < count() && i < 32; ++i)
        if (isItemChecked(i))
            bits |= 1u << i;
    return bits;
}

// Each entry whose state changes goes through setItemChecked, so checkedChanged can be emitted
// during the loop, before the final summary update.
void RibbonCheckList::setCheckedBits(quint32 bits) {
    for (int i = 0; i < count() && i < 32; ++i)
        setItemChecked(i, (bits >> i) & 1u);
    updateSummary();
}

// The button shows the ticked captions joined by commas, elided at the right to the button width
// less 24 px for the arrow, but never under 40 px; the tooltip keeps the full list.
void RibbonCheckList::updateSummary() {
    QStringList on;
    for (int i = 0; i < count(); ++i)
        if (isItemChecked(i))
            on << itemText(i);
    const QString full = on.join(QLatin1Char(','));
    setText(fontMetrics().elidedText(full, Qt::ElideRight, qMax(40, width() - 24)));
    setToolTip(full);
}

// ---- RibbonGroup ---------------------------------------------------------------------------

RibbonGroup::RibbonGroup(QWidget* parent) : QFrame(parent) {
    // The content row takes stretch 1, so the caption label stays pinned to the bottom of the
    // group.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 2, 1, 0);
    outer->setSpacing(1);
    m_content = new QHBoxLayout;
    m_content->setContentsMargins(3, 0, 3, 0);
    m_content->setSpacing(1);
    outer->addLayout(m_content, 1);
    m_caption = new QLabel(this);
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setProperty("ribbonRole", QStringLiteral("groupCaption"));
    outer->addWidget(m_caption);
}

QString RibbonGroup::caption() const {
    return m_caption->text();
}

void RibbonGroup::setCaption(const QString& caption) {
    m_caption->setText(caption);
}

// Clearing the current field column makes any field added after a large button start a new column
// to its right instead of joining the earlier one.
void RibbonGroup::addLargeButton(QToolButton* button) {
    m_fieldColumn = nullptr;
    m_content->addWidget(button, 0, Qt::AlignTop);
}

void RibbonGroup::addField(QLabel* caption, QWidget* editor) {
    // A new column is opened for the first field of a group or when the current one already holds
    // three; each column is a two-column grid with the caption right-aligned beside its editor.
    if (!m_fieldColumn || m_fieldsInColumn == kFieldsPerColumn) {
        m_fieldColumn = new QWidget(this);
        auto* grid = new QGridLayout(m_fieldColumn);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setHorizontalSpacing(4);
        grid->setVerticalSpacing(3);
        grid->setAlignment(Qt::AlignTop);
        m_content->addWidget(m_fieldColumn, 0, Qt::AlignTop);
        m_fieldsInColumn = 0;
    }
    // The column's layout is the QGridLayout created when the column was opened, so the static
    // cast holds.
    auto* grid = static_cast<QGridLayout*>(m_fieldColumn->layout());
    // Captions and editors arrive without a parent and are reparented into the column here.
    caption->setParent(m_fieldColumn);
    editor->setParent(m_fieldColumn);
    editor->setFixedHeight(kFieldHeight);
    grid->addWidget(caption, m_fieldsInColumn, 0, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(editor, m_fieldsInColumn, 1);
    ++m_fieldsInColumn;
}

// ---- Ribbon --------------------------------------------------------------------------------

Ribbon::Ribbon(QWidget* parent) : QWidget(parent) {
    // The ribbon is a top row (application button, quick access bar, tab bar) above a stacked
    // widget holding one page per tab.
    setObjectName(QStringLiteral("dxRibbon1"));
    setAttribute(Qt::WA_StyledBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // Application button and quick access bar, then the tab row.
    auto* top = new QWidget(this);
    top->setObjectName(QStringLiteral("dxRibbonTop"));
    auto* topRow = new QHBoxLayout(top);
    topRow->setContentsMargins(2, 2, 2, 0);
    topRow->setSpacing(2);
    m_appButton = new QToolButton(top);
    m_appButton->setObjectName(QStringLiteral("dxBarApplicationMenu1"));
    m_appButton->setIcon(QIcon(QStringLiteral(":/icons/AppMenu.svg")));
    m_appButton->setIconSize(QSize(24, 24));
    m_appButton->setPopupMode(QToolButton::InstantPopup);
    // Hides the drop-down arrow so that only the application icon shows.
    m_appButton->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_appMenu = new QMenu(m_appButton);
    m_appMenu->setObjectName(QStringLiteral("dxBarApplicationMenu1Menu"));
    m_appButton->setMenu(m_appMenu);
    topRow->addWidget(m_appButton);
    auto* quick = new QWidget(top);
    quick->setObjectName(QStringLiteral("dxRibbon1QuickAccessToolbar"));
    m_quickBar = new QHBoxLayout(quick);
    m_quickBar->setContentsMargins(6, 0, 0, 0);
    m_quickBar->setSpacing(1);
    topRow->addWidget(quick);
    topRow->addSpacing(8);
    m_tabBar = new QTabBar(top);
    m_tabBar->setObjectName(QStringLiteral("dxRibbon1TabBar"));
    m_tabBar->setDrawBase(false);
    m_tabBar->setExpanding(false);
    m_tabBar->setFocusPolicy(Qt::NoFocus);
    topRow->addWidget(m_tabBar, 0, Qt::AlignBottom);
    topRow->addStretch(1);
    outer->addWidget(top);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("dxRibbonBody"));
    m_pages->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(m_pages);

    // The tab bar drives the stacked pages; the indexes agree because addTab appends a page and a
    // tab together.
    connect(m_tabBar, &QTabBar::currentChanged, this, [this](int index) {
        m_pages->setCurrentIndex(index);
        emit tabChanged(index);
    });
    // Fixed vertical policy: the body height comes from updateBodyHeight, not from the window.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setScheme(Scheme::Blue);
}

// Every registered item gets its object name and kind property, and is appended to m_items, which
// keeps the order items() reports.
void Ribbon::registerItem(QObject* item, const QString& name, RibbonKind kind) {
    item->setObjectName(name);
    item->setProperty(kKindProperty, ribbonKindName(kind));
    m_items.append(item);
}

QWidget* Ribbon::addTab(const QString& name, const QString& caption) {
    // A window narrower than a tab's groups cuts them off at the right instead of squeezing
    // them: each page sits in a scroll area that never shows its scroll bars.
    auto* frame = new QScrollArea(m_pages);
    frame->setFrameShape(QFrame::NoFrame);
    frame->setWidgetResizable(true);
    frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    frame->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    frame->viewport()->setAutoFillBackground(false);
    auto* page = new QWidget;
    page->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(3);
    // The stretch stays the last item of the row, and addGroup inserts each group just before it,
    // so groups pack to the left.
    row->addStretch(1);
    // Lets ribbonCaption and setRibbonCaption find this ribbon starting from the page.
    page->setProperty(kOwnerProperty, QVariant::fromValue<QObject*>(this));
    registerItem(page, name, RibbonKind::Tab);
    frame->setWidget(page);
    const QSignalBlocker block(m_tabBar); // the first tab is chosen without a change event
    // QStackedWidget makes its first added page current by itself, so the first tab and its page
    // agree even though the tab bar's change signal is blocked.
    m_pages->addWidget(frame);
    m_tabPages.append(page);
    m_tabBar->addTab(caption);
    updateBodyHeight();
    return page;
}

RibbonGroup* Ribbon::addGroup(QWidget* tab, const QString& name, const QString& caption) {
    auto* group = new RibbonGroup(tab);
    group->setCaption(caption);
    registerItem(group, name, RibbonKind::Bar);
    auto* row = static_cast<QHBoxLayout*>(tab->layout());
    // Example: with two groups already on the tab the row holds three items, so the new group is
    // inserted at index 2, ahead of the stretch.
    row->insertWidget(row->count() - 1, group); // before the closing stretch
    updateBodyHeight();
    return group;
}

RibbonLargeButton* Ribbon::addLargeButton(RibbonGroup* group, const QString& name,
                                          const QString& caption, const QIcon& icon) {
    auto* b = new RibbonLargeButton(group);
    b->setText(caption);
    b->setIcon(icon);
    registerItem(b, name, RibbonKind::LargeButton);
    group->addLargeButton(b);
    updateBodyHeight();
    return b;
}

// The label is created without a parent; RibbonGroup::addField reparents it into the field column.
QLabel* Ribbon::fieldCaption(const QString& caption) {
    auto* l = new QLabel(caption);
    return l;
}

QLineEdit* Ribbon::addEdit(RibbonGroup* group, const QString& name, const QString& caption,
                           int width) {
    auto* e = new QLineEdit;
    e->setFixedWidth(width);
    QLabel* l = fieldCaption(caption);
    e->setProperty(kCaptionLabelProperty, QVariant::fromValue<QObject*>(l));
    registerItem(e, name, RibbonKind::EditBox);
    group->addField(l, e);
    updateBodyHeight();
    return e;
}

QDateEdit* Ribbon::addDate(RibbonGroup* group, const QString& name, const QString& caption) {
    auto* d = new QDateEdit;
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setFixedWidth(110);
    QLabel* l = fieldCaption(caption);
    d->setProperty(kCaptionLabelProperty, QVariant::fromValue<QObject*>(l));
    registerItem(d, name, RibbonKind::DateBox);
    group->addField(l, d);
    updateBodyHeight();
    return d;
}

QComboBox* Ribbon::addDropDown(RibbonGroup* group, const QString& name, const QString& caption,
                               const QStringList& items, bool editable, int width) {
    auto* c = new QComboBox;
    c->setEditable(editable);
    c->addItems(items);
    c->setFixedWidth(width);
    QLabel* l = fieldCaption(caption);
    c->setProperty(kCaptionLabelProperty, QVariant::fromValue<QObject*>(l));
    registerItem(c, name, RibbonKind::DropDown);
    group->addField(l, c);
    updateBodyHeight();
    return c;
}

RibbonCheckList* Ribbon::addCheckList(RibbonGroup* group, const QString& name,
                                      const QString& caption, const QStringList& items, int width) {
    auto* c = new RibbonCheckList;
    c->setFixedWidth(width);
    c->setItems(items);
    QLabel* l = fieldCaption(caption);
    c->setProperty(kCaptionLabelProperty, QVariant::fromValue<QObject*>(l));
    registerItem(c, name, RibbonKind::CheckList);
    group->addField(l, c);
    updateBodyHeight();
    return c;
}

// Menu entries are QActions, registered as Button so the caption functions read and set the
// action's text.
QAction* Ribbon::addMenuAction(const QString& name, const QString& caption, const QIcon& icon) {
    QAction* a = m_appMenu->addAction(icon, caption);
    registerItem(a, name, RibbonKind::Button);
    return a;
}

void Ribbon::addMenuSeparator() {
    m_appMenu->addSeparator();
}

QToolButton* Ribbon::addQuickButton(const QString& name, const QString& caption,
                                    const QIcon& icon) {
    // Quick bar buttons are parented to the widget that holds the quick bar layout.
    auto* b = new QToolButton(m_quickBar->parentWidget());
    b->setText(caption);
    b->setToolTip(caption);
    b->setIcon(icon);
    b->setIconSize(QSize(16, 16));
    b->setToolButtonStyle(Qt::ToolButtonIconOnly);
    b->setAutoRaise(true);
    b->setFocusPolicy(Qt::NoFocus);
    registerItem(b, name, RibbonKind::Button);
    m_quickBar->addWidget(b);
    return b;
}

// The label is stored as the caption label so setRibbonCaption can update it even though it sits
// in the quick bar, not in a group; 6 px of spacing separates it from whatever precedes it.
QComboBox* Ribbon::addQuickDropDown(const QString& name, const QString& caption, int width) {
    auto* l = new QLabel(caption, m_quickBar->parentWidget());
    auto* c = new QComboBox(m_quickBar->parentWidget());
    c->setFixedWidth(width);
    c->setFocusPolicy(Qt::ClickFocus);
    c->setProperty(kCaptionLabelProperty, QVariant::fromValue<QObject*>(l));
    registerItem(c, name, RibbonKind::DropDown);
    m_quickBar->addSpacing(6);
    m_quickBar->addWidget(l);
    m_quickBar->addWidget(c);
    return c;
}

int Ribbon::tabCount() const {
    return m_tabBar->count();
}

int Ribbon::currentTab() const {
    return m_tabBar->currentIndex();
}

void Ribbon::setCurrentTab(int index) {
    m_tabBar->setCurrentIndex(index);
}

// The const_cast only serves the lookup in a list of non-const pointers; a widget that is not a
// tab page gives -1.
int Ribbon::indexOfTab(const QWidget* page) const {
    return int(m_tabPages.indexOf(const_cast<QWidget*>(page)));
}

// The body is as tall as the tallest page's size hint, so switching tabs never changes the
// ribbon's height; with no tabs the height is 0.
void Ribbon::updateBodyHeight() {
    int h = 0;
    for (QWidget* page : std::as_const(m_tabPages))
        h = qMax(h, page->sizeHint().height());
    m_pages->setFixedHeight(h);
}

bool Ribbon::event(QEvent* e) {
    // New fonts or captions change the pages' heights.
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange ||
        e->type() == QEvent::LayoutRequest)
        updateBodyHeight();
    // The event is always passed on to QWidget::event, so the base handling still happens after
    // the height update.
    return QWidget::event(e);
}

QString Ribbon::tabCaption(int index) const {
    return m_tabBar->tabText(index);
}

void Ribbon::setTabCaption(int index, const QString& caption) {
    m_tabBar->setTabText(index, caption);
}

// The style sheet can change fonts and padding, and with them the pages' size hints, so the body
// height is measured again.
void Ribbon::setScheme(Scheme s) {
    m_scheme = s;
    setStyleSheet(ribbonStyleSheet(s));
    updateBodyHeight();
}

} // namespace mirelo::ui
