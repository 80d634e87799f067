/*
 * Drives the personnel tab: a department tree mirrored from a DeptTree into a QStandardItemModel,
 * and an employee grid whose EmployeeGridModel reads the data module's employee query (QryUser)
 * and rights query (QryMachine). Selecting a department builds a user query for it, and
 * openUserQuery runs it, re-runs the previous query if it fails, then rescans template files and
 * reloads the model. Adding, editing and rights changes run in modal dialogs and reload the grid
 * when something was saved. Deleting and moving go through runJob on the window's worker, which
 * keeps the starters, grid and tree locked until its after-callback runs. Ribbon buttons and
 * employee-menu entries are enabled from the number of selected rows whenever the selection or the
 * model changes.
 */
#include "ui/personnel_panel.h"

#include "ops/prompter.h"
#include "ops/terminal_list.h"
#include "personnel/employee.h"
#include "personnel/scanner/finger_scanner.h"
#include "store/app_dir.h"
#include "store/data_module.h"
#include "store/texts.h"
#include "ui/main_window.h"
#include "ui/personnel_dept_dialogs.h"
#include "ui/personnel_edit_user.h"
#include "ui/personnel_rights_dialogs.h"
#include "ui/personnel_views.h"
#include "ui/scanner_host.h"
#include "ui/window_job.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>
#include <QTreeView>

namespace mirelo::ui {

using personnel::EmployeeGridModel;

// ---- drawing ----

void EmployeeGridDelegate::paint(QPainter* p, const QStyleOptionViewItem& option,
                                 const QModelIndex& index) const {
    // A copy, so the palette changes below affect only this cell and not the option the view
    // reuses.
    QStyleOptionViewItem opt(option);
    initStyleOption(&opt, index);
    // Administrator rows are marked in every column, icon columns included: red text, and a light
    // red when the row is selected.
    if (index.data(EmployeeGridModel::AdminRole).toBool()) {
        opt.palette.setColor(QPalette::Text, Qt::red);
        opt.palette.setColor(QPalette::HighlightedText, QColor(255, 200, 200));
    }
    const int column = index.column();
    // Only the two fingerprint columns and the password column are drawn as marks; every other
    // column goes through the style's normal item drawing.
    const bool icon = column == EmployeeGridModel::ColFinger1 ||
                      column == EmployeeGridModel::ColFinger2 ||
                      column == EmployeeGridModel::ColPwdPresent;
    if (!icon) {
        const QWidget* w = option.widget;
        QStyle* style = w ? w->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
        return;
    }
    // The cell is cleared, then one mark 15 pixels from its left edge.
    opt.text.clear();
    const QWidget* w = option.widget;
    QStyle* style = w ? w->style() : QApplication::style();
    // The style still draws the background and selection with the empty text, so the mark sits on
    // the same highlight as the rest of the row.
    style->drawControl(QStyle::CE_ItemViewItem, &opt, p, w);
    const bool present = index.data(EmployeeGridModel::PresentRole).toBool();
    // The mark is at most 14 pixels square and shrinks in short rows, centred vertically: for a
    // 12-pixel row, size is 8 and the box starts (12 - 8) / 2 = 2 pixels below the top.
    const int size = qMin(14, option.rect.height() - 4);
    const QRect box(option.rect.left() + 15, option.rect.top() + (option.rect.height() - size) / 2,
                    size, size);
    // Saving and restoring keeps the pen, brush and antialiasing from leaking into later cells
    // painted with the same painter.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (present) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x2e, 0x9e, 0x44));
        p->drawEllipse(box);
        p->setPen(QPen(Qt::white, 2));
        // The tick's points are fractions of size so it scales with the box; for size 14 the first
        // point is 3.5 pixels right of and 7.28 pixels below the box's corner.
        p->drawPolyline(QPolygonF({QPointF(box.left() + size * 0.25, box.top() + size * 0.52),
                                   QPointF(box.left() + size * 0.43, box.top() + size * 0.70),
                                   QPointF(box.left() + size * 0.76, box.top() + size * 0.32)}));
    } else {
        p->setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1.5));
        p->setBrush(Qt::NoBrush);
        // An absent value is a hollow grey ring, inset one pixel on each side so the 1.5-pixel pen
        // stays inside the box.
        p->drawEllipse(box.adjusted(1, 1, -1, -1));
    }
    p->restore();
}

// ---- the panel ----

namespace {

// A ribbon button and its entry in the employee menu (when it has one) go on and off together.
void enableItem(QToolButton* button, QAction* menuEntry, bool on) {
    // Either pointer may be null: a ribbon item the window did not hand over, or an item with no
    // menu entry, as with setRights.
    if (button)
        button->setEnabled(on);
    if (menuEntry)
        menuEntry->setEnabled(on);
}

} // namespace

PersonnelPanel::PersonnelPanel(TFrmMain& window, const Widgets& widgets)
    : m_w(window), m_tree(widgets.deptTree), m_grid(widgets.employeeGrid),
      m_progress(widgets.progress), m_stop(widgets.stop), m_starters(widgets.starters),
      m_ribbon(widgets.ribbon) {
    // The tree's model is a child of the panel; it only mirrors m_dept and is updated item by item
    // alongside it.
    m_deptModel = new QStandardItemModel(this);
    m_tree->setModel(m_deptModel);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeView::clicked, this, &PersonnelPanel::cxTreeView1Click);
    connect(m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click selects the node under the mouse first.
        const QModelIndex idx = m_tree->indexAt(pos);
        if (idx.isValid())
            m_tree->setCurrentIndex(idx);
        // A right click on empty space still opens the menu for the node that was current; with no
        // current node, no menu appears.
        if (!m_tree->currentIndex().isValid())
            return;
        // Sets which entries are enabled before the menu shows; the menu's aboutToShow connection
        // runs it once more.
        dxPopupMenu2Popup();
        m_menu2->popup(m_tree->viewport()->mapToGlobal(pos));
    });

    m_model = new EmployeeGridModel(this);
    // The grid model reads employees from QryUser and rights from QryMachine of the window's data
    // module.
    m_model->setSources(window.dataModule().QryUser(), &window.dataModule().QryMachine());
    m_grid->setModel(m_model);
    // The delegate is parented to the grid, so it is destroyed with it.
    m_grid->setItemDelegate(new EmployeeGridDelegate(m_grid));
    m_grid->setProperty("langColumns", EmployeeGridModel::columnNames());
    m_grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSortingEnabled(false);
    m_grid->setWordWrap(false);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    m_grid->horizontalHeader()->setSectionsMovable(false);
    m_grid->horizontalHeader()->setHighlightSections(false);
    // Fixed row heights: the grid never measures 50,000 rows.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setVisible(false);
    // Columns with a fixed width cannot be resized and take that width; the others start at 90
    // pixels, the address column at 180, and stay resizable.
    for (int c = 0; c < EmployeeGridModel::ColumnCount; ++c) {
        const int fixed = EmployeeGridModel::columnInfo(c).fixedWidth;
        if (fixed > 0) {
            m_grid->horizontalHeader()->setSectionResizeMode(c, QHeaderView::Fixed);
            m_grid->setColumnWidth(c, fixed);
        } else {
            m_grid->setColumnWidth(c, c == EmployeeGridModel::ColAddress ? 180 : 90);
        }
    }
    applyColumnVisibility();
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { m_menu3->popup(m_grid->viewport()->mapToGlobal(pos)); });
    connect(m_grid, &QAbstractItemView::doubleClicked, this, [this] {
        if (selectedUserids().size() == 1)
            S_ModifyUClick();
    });
    // This must follow setModel, which gives the view a new selection model; setting another model
    // later would drop this connection.
    connect(m_grid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &PersonnelPanel::cxGrid2DBTableView1SelectionChanged);
    // A model reset empties the selection without a selectionChanged signal, so the buttons are
    // re-evaluated after every reload here as well.
    connect(m_model, &QAbstractItemModel::modelReset, this,
            &PersonnelPanel::cxGrid2DBTableView1SelectionChanged);

    buildMenus();
    connectRibbon();
    // Nothing is selected yet, so change, delete, move and both rights items start disabled.
    cxGrid2DBTableView1SelectionChanged();
}

void PersonnelPanel::buildMenus() {
    // Adds an entry with its caption and object name, connects it to the panel slot and returns
    // it, so entries that depend on the selection or the node can be kept.
    auto action = [this](QMenu* menu, const char* name, const char* caption, auto slot) {
        auto* a = menu->addAction(QString::fromUtf8(caption));
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    // Both menus are parented to the main window rather than the panel.
    m_menu2 = new QMenu(&m_w);
    m_menu2->setObjectName(QStringLiteral("dxPopupMenu2"));
    action(m_menu2, "S_AddD", "增加部门", &PersonnelPanel::S_AddDClick);
    action(m_menu2, "S_ModifyD", "修改部门", &PersonnelPanel::S_ModifyDClick);
    // Only the delete entry is kept, because dxPopupMenu2Popup enables it per node while the other
    // entries stay on.
    m_deleteDeptAction = action(m_menu2, "S_DelD", "删除部门", &PersonnelPanel::S_DelDClick);
    connect(m_menu2, &QMenu::aboutToShow, this, &PersonnelPanel::dxPopupMenu2Popup);

    m_menu3 = new QMenu(&m_w);
    m_menu3->setObjectName(QStringLiteral("dxPopupMenu3"));
    action(m_menu3, "S_AllU", "全部选择", &PersonnelPanel::S_AllUClick);
    action(m_menu3, "S_NoneU", "取消选择", &PersonnelPanel::S_NoneUClick);
    m_menu3->addSeparator();
    m_moveEmployeesAction = action(m_menu3, "S_Move", "调动部门", &PersonnelPanel::S_MoveClick);
    m_copyRightsAction =
        action(m_menu3, "S_Copypower", "复制权限", &PersonnelPanel::S_CopyPowerClick);
    m_menu3->addSeparator();
    action(m_menu3, "S_AddU", "增加人员", &PersonnelPanel::S_AddUClick);
    m_changeEmployeeAction =
        action(m_menu3, "S_ModifyU", "修改人员", &PersonnelPanel::S_ModifyUClick);
    m_deleteEmployeesAction = action(m_menu3, "S_DelU", "删除人员", &PersonnelPanel::S_DelUClick);
}

void PersonnelPanel::connectRibbon() {
    // Each ribbon button paired with its slot; buttons the window left null are skipped below.
    const std::pair<QToolButton*, void (PersonnelPanel::*)()> buttons[] = {
        {m_ribbon.addEmployee, &PersonnelPanel::S_AddUClick},
        {m_ribbon.changeEmployee, &PersonnelPanel::S_ModifyUClick},
        {m_ribbon.deleteEmployees, &PersonnelPanel::S_DelUClick},
        {m_ribbon.moveEmployees, &PersonnelPanel::S_MoveClick},
        {m_ribbon.setRights, &PersonnelPanel::S_SetPowerClick},
        {m_ribbon.copyRights, &PersonnelPanel::S_CopyPowerClick},
        {m_ribbon.search, &PersonnelPanel::S_SearchUClick},
    };
    for (const auto& [b, slot] : buttons) {
        if (b)
            connect(b, &QToolButton::clicked, this, slot);
    }
    // Return in a search field searches.
    for (QLineEdit* e : {m_ribbon.searchUserid, m_ribbon.searchName, m_ribbon.searchTerminal}) {
        if (e)
            connect(e, &QLineEdit::returnPressed, this, &PersonnelPanel::S_SearchUClick);
    }
}

// Stored here and copied into each EditUserContext as the employee dialog opens, so a change
// applies from the next dialog on.
void PersonnelPanel::setPhotoDialogs(std::function<QImage(QWidget*, const QImage&)> fromFile,
                                     std::function<QImage(QWidget*)> fromCamera) {
    m_pictureDialog = std::move(fromFile);
    m_cameraDialog = std::move(fromCamera);
}

void PersonnelPanel::applyColumnVisibility() {
    // A column is hidden when the model marks it invisible or its name is in the configured device
    // type's hidden list.
    const QStringList hidden =
        TFrmMain::hiddenByDeviceType(m_w.state().settings.deviceType1).employeeColumns;
    for (int c = 0; c < EmployeeGridModel::ColumnCount; ++c) {
        const auto& info = EmployeeGridModel::columnInfo(c);
        m_grid->setColumnHidden(c,
                                !info.visible || hidden.contains(QString::fromLatin1(info.name)));
    }
}

// While m_jobId is non-zero, jobRunning is true and the delete and move handlers refuse to start
// another change.
void PersonnelPanel::runJob(ops::Job job, bool stoppable, std::function<void()> after) {
    // The starters plus grid and tree, captured by value so the start callback can lock the same
    // set again.
    QList<QWidget*> widgets = m_starters.widgets();
    widgets << m_grid << m_tree;
    QPushButton* stop = m_stop;
    m_lock.lock(widgets);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    m_jobId = postJob(
        m_w.worker(), this, std::move(job),
        [this, stoppable, stop, after = std::move(after)](const QString& failure) {
            m_jobId = 0;
            if (stoppable && stop)
                stop->setEnabled(m_w.worker().running());
            m_lock.unlock();
            QApplication::restoreOverrideCursor();
            if (!failure.isEmpty())
                m_w.prompter().information(failure);
            // after runs before jobEnded, so listeners see the grid or tree already reloaded.
            after();
            emit jobEnded();
        },
        [this, widgets, stoppable, stop] {
            // A job that ran before this one may have enabled them again as it ended.
            m_lock.lock(widgets);
            if (stoppable && stop)
                stop->setEnabled(true);
        });
}

// ---- tree and grid ----

void PersonnelPanel::refresh() {
    store::DataModule& dm = m_w.dataModule();
    // Column visibility follows the settings even when the database is not open.
    applyColumnVisibility();
    if (!dm.isOpen())
        return;
    QString err;
    // The tree is built, shown and its selected node made current before any error from reading it
    // is shown.
    m_dept = personnel::BuildDeptTree(dm.db(), personnel::rootDeptName(), &err);
    fillDeptModel(m_deptModel, m_dept);
    m_tree->expandAll();
    selectDeptNode(m_dept.selected());
    if (!err.isEmpty())
        m_w.prompter().information(err);
    // Start-up has just loaded the rights (QryMachine); the employees need not load them again.
    filterByDept(dm.QryMachine().rows().isEmpty());
}

int PersonnelPanel::selectedDeptNode() const {
    const QModelIndex idx = m_tree->currentIndex();
    // DeptNodeRole holds an index into m_dept, not a department id.
    return idx.isValid() ? idx.data(DeptNodeRole).toInt() : -1;
}

void PersonnelPanel::selectDeptNode(int node) {
    // A node with no item in the model leaves the current index unchanged.
    if (QStandardItem* item = findDeptItem(m_deptModel, node))
        m_tree->setCurrentIndex(item->index());
}

void PersonnelPanel::openUserQuery(const store::UserQuery& q, bool requeryRights) {
    store::DataModule& dm = m_w.dataModule();
    if (requeryRights)
        dm.requeryMachine();
    // Copied before opening so the old query can be run again if the new one fails.
    const store::UserQuery previous = dm.userQuery();
    if (!dm.openQryUser(q)) {
        // Taken before the previous query is re-run, which could replace the last error.
        const QString error = dm.lastError();
        // A filter or search that fails leaves the grid showing what it showed.
        if (!previous.sql.isEmpty() && (previous.sql != q.sql || previous.params != q.params))
            dm.openQryUser(previous);
        m_w.prompter().information(error);
    }
    // Templates are rescanned and the model reloaded even after a failure, so the fingerprint
    // marks follow the files on disk.
    m_model->setTemplates(personnel::TemplateFileSet::scan(personnel::templateDir()));
    m_model->reload();
}

void PersonnelPanel::reloadGrid() {
    store::DataModule& dm = m_w.dataModule();
    // Kept by userid before the query runs again, because the model reset clears the selection;
    // employees no longer in the result are not selected again.
    const QStringList keep = selectedUserids();
    openUserQuery(dm.userQuery());
    const QItemSelection rows = m_model->rowsOfUserids(keep);
    if (!rows.isEmpty())
        m_grid->selectionModel()->select(rows, QItemSelectionModel::Select);
}

void PersonnelPanel::reloadEmployees() {
    // Before the grid was first filled there is no query to run again.
    if (m_w.dataModule().userQuery().sql.isEmpty())
        refresh();
    else
        reloadGrid();
}

void PersonnelPanel::cxTreeView1Click() {
    // A click on the tree always reloads the rights along with the employees.
    filterByDept(true);
}

void PersonnelPanel::filterByDept(bool requeryRights) {
    const int node = selectedDeptNode();
    if (node < 0 || !m_w.dataModule().isOpen())
        return;
    // The top level shows every employee; any other node shows the departments CollectDeptIds
    // gathers for it.
    if (m_dept.isTopLevel(node))
        openUserQuery(store::userQueryAll(), requeryRights);
    else
        openUserQuery(store::userQueryForDepartments(personnel::CollectDeptIds(m_dept, node)),
                      requeryRights);
}

QStringList PersonnelPanel::selectedUserids() const {
    QStringList out;
    for (const QModelIndex& idx : m_grid->selectionModel()->selectedRows())
        out << m_model->userid(idx.row());
    return out;
}

void PersonnelPanel::cxGrid2DBTableView1SelectionChanged() {
    // For example, three selected rows disable change while delete, move and both rights items
    // stay enabled; zero rows disable them all.
    const int n = int(m_grid->selectionModel()->selectedRows().size());
    enableItem(m_ribbon.changeEmployee, m_changeEmployeeAction, n == 1);
    enableItem(m_ribbon.deleteEmployees, m_deleteEmployeesAction, n >= 1);
    enableItem(m_ribbon.moveEmployees, m_moveEmployeesAction, n >= 1);
    enableItem(m_ribbon.copyRights, m_copyRightsAction, n >= 1);
    enableItem(m_ribbon.setRights, nullptr, n >= 1);
}

void PersonnelPanel::S_AllUClick() {
    m_grid->selectAll();
}

void PersonnelPanel::S_NoneUClick() {
    m_grid->clearSelection();
}

// ---- departments ----

void PersonnelPanel::dxPopupMenu2Popup() {
    // Every entry but delete is always enabled; delete depends on the selected node, which is -1
    // when none.
    const bool del = personnel::deleteDeptEnabled(m_dept, selectedDeptNode());
    for (QAction* a : m_menu2->actions())
        a->setEnabled(a != m_deleteDeptAction || del);
}

void PersonnelPanel::S_AddDClick() {
    const int node = selectedDeptNode();
    if (node < 0)
        return;
    // The dialog writes its answer into m_inputDeptName; clearing it first means an empty answer
    // leaves nothing to add.
    m_inputDeptName.clear();
    {
        TFrmInputDept dlg(m_inputDeptName, &m_w);
        dlg.exec();
    }
    // A blank or whitespace-only name adds nothing; the name is stored untrimmed.
    if (m_inputDeptName.trimmed().isEmpty())
        return;
    const personnel::DeptResult r =
        personnel::addDept(m_w.dataModule().db(), m_inputDeptName, m_dept.node(node).deptId);
    if (!r.ok) {
        m_w.prompter().information(r.message);
        return;
    }
    // Only the new row is appended to the view, so the tree is not rebuilt and the current node
    // stays.
    const int child = m_dept.addChild(node, r.deptId, m_inputDeptName);
    if (QStandardItem* parent = findDeptItem(m_deptModel, node))
        parent->appendRow(makeDeptItem(m_dept, child));
    m_tree->expandAll();
}

void PersonnelPanel::S_ModifyDClick() {
    const int node = selectedDeptNode();
    if (node < 0)
        return;
    m_inputDeptName.clear();
    {
        TFrmInputDept dlg(m_inputDeptName, &m_w);
        // The field starts with the current name, so accepting it unchanged renames to the same
        // text.
        dlg.edit()->setText(m_dept.node(node).name);
        dlg.exec();
    }
    if (m_inputDeptName.trimmed().isEmpty())
        return;
    const personnel::DeptResult r =
        personnel::renameDept(m_w.dataModule().db(), m_dept.node(node).deptId, m_inputDeptName);
    if (!r.ok) {
        m_w.prompter().information(r.message);
        return;
    }
    // The DeptTree and the view item are updated only after the database rename succeeded.
    m_dept.rename(node, m_inputDeptName);
    if (QStandardItem* item = findDeptItem(m_deptModel, node))
        item->setText(m_inputDeptName);
}

void PersonnelPanel::S_DelDClick() {
    const int node = selectedDeptNode();
    // Refused while another change is queued or running, and for nodes deleteDeptEnabled rejects.
    if (jobRunning() || !personnel::deleteDeptEnabled(m_dept, node))
        return;
    if (!m_w.prompter().confirm(store::text(texts::Msg80), ops::DefaultButton::Ok))
        return;
    // Shared by the job, which writes it on the worker, and the after-callback, which reads it
    // once the job ended.
    auto result = std::make_shared<personnel::DeptResult>();
    // The tree is captured by value, so the worker works on a copy while the window's m_dept may
    // change.
    runJob([tree = m_dept, node, result](
               ops::OperationContext& ctx) { *result = personnel::deleteDept(ctx.database(), tree, node); },
           false, [this, result] {
               if (!result->ok) {
                   m_w.prompter().information(result->message);
                   return;
               }
               // By its department: the tree may have been read again meanwhile.
               const int gone = m_dept.findByDeptId(result->deptId);
               if (gone < 0)
                   return;
               if (QStandardItem* item = findDeptItem(m_deptModel, gone)) {
                   const QModelIndex idx = item->index();
                   // The view row is removed first, found through the node index, and
                   // m_dept.remove is the last step.
                   m_deptModel->removeRow(idx.row(), idx.parent());
               }
               m_dept.remove(gone);
           });
}

void PersonnelPanel::S_MoveClick() {
    const QStringList users = selectedUserids();
    if (users.isEmpty() || jobRunning())
        return;
    int target = 0;
    {
        TFrmSdept dlg(m_w.dataModule().db(), m_w.prompter(), &m_w);
        // A cancelled department choice returns before any job is posted.
        if (dlg.exec() != QDialog::Accepted)
            return;
        target = dlg.chosenDeptId();
    }
    auto err = std::make_shared<QString>();
    runJob(
        [users, target, err](ops::OperationContext& ctx) {
            // Progress has one step per employee, advanced by moveEmployees' callback.
            JobProgress progress(ctx, int(users.size()));
            personnel::moveEmployees(ctx.database(), users, target, err.get(),
                                     [&progress] { progress.step(); });
        },
        false,
        [this, err] {
            if (!err->isEmpty())
                m_w.prompter().information(*err);
            // The grid is reloaded whether or not an error came back.
            reloadGrid();
        });
}

// ---- employees ----

void PersonnelPanel::showEditUser(bool addMode) {
    store::DataModule& dm = m_w.dataModule();
    if (!dm.isOpen())
        return;
    QString userid;
    // Editing needs exactly one selected row; adding uses an empty userid.
    if (!addMode) {
        const QStringList sel = selectedUserids();
        if (sel.size() != 1)
            return;
        userid = sel.first();
    }
    EditUserContext ctx;
    ctx.dm = &dm;
    ctx.prompter = &m_w.prompter();
    ctx.deviceType1 = m_w.state().settings.deviceType1;
    ctx.enable1N = m_w.state().settings.enable1N;
    ctx.templateDir = personnel::templateDir();
    const int node = selectedDeptNode();
    // The selected department's id, or 0 when no node is selected.
    ctx.selectedDeptId = node >= 0 ? m_dept.node(node).deptId : 0;
    ops::TerminalList* terminals = &m_w.terminalList();
    // Evaluated when the dialog calls it, so it reads the terminal list's ticks at that moment,
    // taking each checked row's number column.
    ctx.tickedTerminals = [terminals] {
        QStringList out;
        for (int row : terminals->checkedRows())
            out << terminals->item(row).subItems.at(ops::SubNumber);
        return out;
    };
    ctx.pictureDialog = m_pictureDialog;
    ctx.cameraDialog = m_cameraDialog;
    ctx.scanner = &scannerHost();
    bool changed = false;
    {
        TFrmEditUser dlg(ctx, addMode ? TFrmEditUser::Mode::Add : TFrmEditUser::Mode::Edit, userid,
                         &m_w);
        dlg.exec();
        // The grid is reloaded only when the dialog saved a record or enrolled a fingerprint.
        changed = dlg.savedAny() || dlg.enrolledAny();
    }
    if (changed)
        reloadGrid();
}

ScannerHost& PersonnelPanel::scannerHost() {
    // Made from the settings on the first call; later calls return the same host.
    if (!m_scanner) {
        const store::Settings& s = m_w.state().settings;
        setScannerHost(new ScannerHost(
            personnel::makeFingerScanner(s.scannerSimulation, s.scannerLibrary, store::appDir())));
    }
    return *m_scanner;
}

void PersonnelPanel::setScannerHost(ScannerHost* host) {
    // The previous host is deleted; host must not be null, because setParent is called on it.
    delete m_scanner;
    m_scanner = host;
    host->setParent(this);
    // Loading the matching table shows in the window's status and progress bars.
    ops::OperationWorker& w = host->worker();
    // Status text always reaches the window; progress reaches the bar only when one was handed
    // over.
    connect(&w, &ops::OperationWorker::statusText, &m_w, &TFrmMain::setStatusText);
    if (m_progress) {
        connect(&w, &ops::OperationWorker::progressMaximum, m_progress, &QProgressBar::setMaximum);
        connect(&w, &ops::OperationWorker::progressPosition, m_progress, &QProgressBar::setValue);
    }
}

void PersonnelPanel::S_AddUClick() {
    showEditUser(true);
}

void PersonnelPanel::S_ModifyUClick() {
    showEditUser(false);
}

void PersonnelPanel::S_DelUClick() {
    const QStringList users = selectedUserids();
    if (users.isEmpty() || jobRunning())
        return;
    if (!m_w.prompter().confirm(store::text(texts::Msg81), ops::DefaultButton::Ok))
        return;
    // The stop button ends the deletion between two committed groups: every employee is then
    // either wholly deleted or untouched, and the grid shows those left.
    auto err = std::make_shared<QString>();
    runJob(
        [users, dir = personnel::templateDir(), err](ops::OperationContext& ctx) {
            // deleteEmployees keeps going while ctx.running() stays true, so it is set before the
            // work starts and cleared after.
            ctx.setRunning(true);
            JobProgress progress(ctx, int(users.size()));
            personnel::deleteEmployees(
                ctx.database(), users, dir, [&progress] { progress.step(); }, err.get(),
                [&ctx] { return ctx.running(); });
            ctx.setRunning(false);
        },
        true,
        [this, err] {
            // With the selection cleared, reloadGrid finds no userids to keep, so no row is
            // selected afterwards.
            m_grid->clearSelection();
            if (!err->isEmpty())
                m_w.prompter().information(*err);
            reloadGrid();
        });
}

void PersonnelPanel::S_SearchUClick() {
    if (!m_w.dataModule().isOpen())
        return;
    // A field the window did not hand over searches with an empty string.
    auto text = [](const QLineEdit* e) { return e ? e->text() : QString(); };
    // The search replaces the department filter; the rights are reloaded too, by openUserQuery's
    // default.
    openUserQuery(store::userQuerySearch(text(m_ribbon.searchUserid), text(m_ribbon.searchName),
                                         text(m_ribbon.searchTerminal)));
}

// ---- rights ----

void PersonnelPanel::S_SetPowerClick() {
    const QStringList users = selectedUserids();
    if (users.isEmpty() || jobRunning())
        return;
    TFrmSetPower dlg(m_w.dataModule(), m_w.prompter(), m_w.worker(), users, &m_w);
    // With one user the tree starts from that user's rights; with several it is filled for an
    // empty userid.
    dlg.FillRightsTree(users.size() == 1 ? users.first() : QString());
    if (dlg.exec() == QDialog::Accepted)
        reloadGrid();
}

void PersonnelPanel::S_CopyPowerClick() {
    const QStringList users = selectedUserids();
    if (users.isEmpty() || jobRunning())
        return;
    bool copied = false;
    {
        TFrmCopyPower dlg(m_w.dataModule(), m_w.prompter(), m_w.worker(), users, &m_w);
        dlg.exec();
        // Read before the dialog is destroyed; reloading depends on it rather than on the dialog's
        // result.
        copied = dlg.copied();
    }
    if (copied)
        reloadGrid();
}

} // namespace mirelo::ui
