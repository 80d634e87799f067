#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace mirelo::personnel {

// One row of Dept.
struct DeptRow {
    int deptId = 0;
    QString name;
    int supDeptId = 0; // 0: top level
};

// The department tree as the window and the dialogs show it, without widgets. Nodes keep
// their index for life (a removed node is only unlinked), so views can map items to nodes.
class DeptTree {
public:
    struct Node {
        int deptId = 0;
        QString name;
        int parent = -1; // -1: top level
        QVector<int> children;
        int image = 0;
        int selectedImage = 0;
        bool removed = false;
    };

    // Top-level rows in the order given (each gets image 1 and becomes the selected node, so
    // the last one ends up selected); the other rows under their parents, siblings ordered by
    // Deptid. A row whose parent chain never reaches a top-level row is left out.
    static DeptTree fromRows(const QVector<DeptRow>& topLevel, const QVector<DeptRow>& others);

    int size() const { return int(m_nodes.size()); }
    const Node& node(int i) const { return m_nodes.at(i); }
    const QVector<int>& roots() const { return m_roots; }
    bool isTopLevel(int i) const { return m_nodes.at(i).parent < 0; }
    bool hasChildren(int i) const { return !m_nodes.at(i).children.isEmpty(); }

    // Every node in flat order: a node, then its children's subtrees in order.
    QVector<int> flatOrder() const;
    // The first node of the tree (the first top-level node); -1 when empty.
    int firstNode() const { return m_roots.isEmpty() ? -1 : m_roots.first(); }
    // The first node in flat order that carries `deptId`; -1 when none.
    int findByDeptId(int deptId) const;
    // The node's parent's Deptid, 0 for a top-level node.
    int parentDeptId(int i) const;

    int selected() const { return m_selected; }
    void setSelected(int i) { m_selected = i; }

    // A department added by the operator: a child of `parent` with selected-state image 0.
    int addChild(int parent, int deptId, const QString& name);
    void rename(int i, const QString& name) { m_nodes[i].name = name; }
    // Unlinks a node and its subtree; the selection moves off it.
    void remove(int i);

private:
    int append(int parent, int deptId, const QString& name);

    QVector<Node> m_nodes;
    QVector<int> m_roots;
    int m_selected = -1;
};

// Fills the tree from Dept. An empty Dept first gets one top-level row named `rootName`
// (Resource/DeptName). On a database error the tree holds what was read and `error` says why.
DeptTree BuildDeptTree(const QSqlDatabase& db, const QString& rootName, QString* error = nullptr);
// The same for the department picker of the employee dialog: nothing selected.
DeptTree BuildDeptPicker(const QSqlDatabase& db, const QString& rootName, QString* error = nullptr);
// The tree as stored, without adding a root to an empty table (for readers such as the CLI).
DeptTree ReadDeptTree(const QSqlDatabase& db, QString* error = nullptr);
// The root department name: Resource/DeptName.
QString rootDeptName();

// The Deptid of `node` followed by those of every department below it, in flat order.
QVector<int> CollectDeptIds(const DeptTree& tree, int node);

// ---- changing departments ----

struct DeptResult {
    bool ok = false;
    QString message; // for the operator when !ok
    int deptId = 0;  // the new department's id after an add
};

// S_AddD: a department below `parentDeptId`, with the name as entered. A name already present
// (or any failed insert) gives Msg79.
DeptResult addDept(const QSqlDatabase& db, const QString& name, int parentDeptId);
// S_ModifyD: the database's own error when the name cannot be stored.
DeptResult renameDept(const QSqlDatabase& db, int deptId, const QString& name);

// Whether the department menu offers "删除部门" for a node: never for the first node of the
// tree nor for a node with sub-departments.
bool deleteDeptEnabled(const DeptTree& tree, int node);

enum class DeptDeleteVerdict {
    Allowed,
    NoNode,        // nothing selected
    FirstNode,     // the first top-level department stays
    HasChildren,   // sub-departments would lose their parent
    TopLevelInUse, // a top-level department still holding employees: nowhere to move them
};
DeptDeleteVerdict deleteDeptVerdict(const DeptTree& tree, int node, int employeeCount);
// The refusal text for a verdict other than Allowed (empty for NoNode and FirstNode, whose
// menu entry is disabled anyway).
QString deleteDeptRefusal(DeptDeleteVerdict v);

// S_DelD after the question: a department with a parent is removed and its employees move to
// the parent; an empty top-level department (other than the first) is removed; anything else
// is refused with its message and nothing changes.
DeptResult deleteDept(const QSqlDatabase& db, const DeptTree& tree, int node);

// S_Move: sets Deptid of each employee that is still on file; returns how many moved. On a
// database error nobody is moved (0, with the error). `step` runs after each employee.
int moveEmployees(const QSqlDatabase& db, const QStringList& userids, int deptId,
                  QString* error = nullptr, const std::function<void()>& step = {});

} // namespace mirelo::personnel
