/*
 * Builds and edits the department hierarchy kept in the Dept table. Rows are read in two queries,
 * top-level ones (SupDeptid 0) and the rest, and DeptTree::fromRows links them into an index-based
 * node array in which a node's position never changes, so removal only unlinks and flags. The tree
 * is a picture of the table: addDept, renameDept, deleteDept and moveEmployees change only the
 * database, while addChild, rename and remove alter only the in-memory nodes. Deletion is decided
 * by deleteDeptVerdict before any statement runs, and deleteDept and moveEmployees each put their
 * writes in one store::Transaction committed at the end.
 */
#include "personnel/dept_tree.h"

#include "store/database.h"
#include "store/texts.h"
#include "store/transaction.h"

#include <QHash>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <functional>

namespace mirelo::personnel {

// ---- the tree ----

int DeptTree::append(int parent, int deptId, const QString& name) {
    Node n;
    n.deptId = deptId;
    n.name = name;
    n.parent = parent;
    m_nodes.push_back(n);
    // The new node's index is its position in m_nodes; nodes are never erased, so it stays valid
    // for the tree's life.
    const int i = int(m_nodes.size()) - 1;
    if (parent < 0)
        m_roots.push_back(i);
    else
        m_nodes[parent].children.push_back(i);
    return i;
}

DeptTree DeptTree::fromRows(const QVector<DeptRow>& topLevel, const QVector<DeptRow>& others) {
    DeptTree t;
    // Groups the non-top-level rows by SupDeptid and sorts each group by Deptid; stable_sort keeps
    // input order among equal ids.
    QHash<int, QVector<DeptRow>> byParent;
    for (const DeptRow& r : others)
        byParent[r.supDeptId].push_back(r);
    for (auto& list : byParent)
        std::stable_sort(list.begin(), list.end(),
                         [](const DeptRow& a, const DeptRow& b) { return a.deptId < b.deptId; });

    // Rows are attached below the node of their parent whatever order they came in; a row whose
    // parent is not (yet) in the tree is no reason to hide it. Each Deptid is placed once, so
    // a loop of parents cannot recurse for ever.
    QSet<int> placed;
    std::function<void(int)> attachChildren = [&](int node) {
        const auto it = byParent.constFind(t.m_nodes[node].deptId);
        if (it == byParent.cend())
            return;
        for (const DeptRow& r : *it) {
            // A Deptid already placed, top-level ones included, is skipped, so a duplicate row or
            // a loop of parents adds nothing.
            if (placed.contains(r.deptId))
                continue;
            placed.insert(r.deptId);
            attachChildren(t.append(node, r.deptId, r.name));
        }
    };
    // Top-level rows keep the order given and each overwrites m_selected, so with roots 1 and 5
    // the node of 5 ends up selected.
    for (const DeptRow& r : topLevel) {
        placed.insert(r.deptId);
        const int i = t.append(-1, r.deptId, r.name);
        t.m_nodes[i].image = 1;
        t.m_nodes[i].selectedImage = 1;
        t.m_selected = i;
    }
    // Example: top row 1 and others (3 under 1), (2 under 1), (4 under 3) give indexes 0 to 3 for
    // 1, 2, 3, 4, with 2 and 3 under 1 and 4 under 3; a row under a missing parent 9 is never
    // reached.
    for (int root : QVector<int>(t.m_roots))
        attachChildren(root);
    return t;
}

QVector<int> DeptTree::flatOrder() const {
    QVector<int> out;
    out.reserve(m_nodes.size());
    // Pre-order walk from the roots; a removed node is no longer in any root or children list, so
    // it never appears.
    std::function<void(int)> visit = [&](int i) {
        out.push_back(i);
        for (int c : m_nodes[i].children)
            visit(c);
    };
    for (int r : m_roots)
        visit(r);
    return out;
}

int DeptTree::findByDeptId(int deptId) const {
    // Linear search in flat order, so a removed node is never found and, if two nodes share a
    // Deptid, the one met first wins.
    for (int i : flatOrder()) {
        if (m_nodes[i].deptId == deptId)
            return i;
    }
    return -1;
}

int DeptTree::parentDeptId(int i) const {
    const int p = m_nodes.at(i).parent;
    return p < 0 ? 0 : m_nodes.at(p).deptId;
}

int DeptTree::addChild(int parent, int deptId, const QString& name) {
    const int i = append(parent, deptId, name);
    m_nodes[i].selectedImage = 0;
    return i;
}

void DeptTree::remove(int i) {
    Node& n = m_nodes[i];
    if (n.removed)
        return;
    // A node is linked from one list only: m_roots when top-level, otherwise its parent's
    // children.
    QVector<int>& siblings = n.parent < 0 ? m_roots : m_nodes[n.parent].children;
    siblings.removeAll(i);
    // The whole subtree is flagged, but the children lists inside it are kept; only the link from
    // the parent is cut.
    std::function<void(int)> mark = [&](int k) {
        m_nodes[k].removed = true;
        if (m_selected == k)
            m_selected = -1;
        for (int c : m_nodes[k].children)
            mark(c);
    };
    mark(i);
}

// ---- building from the database ----

namespace {

QVector<DeptRow> readDeptRows(const QSqlDatabase& db, const QString& sql, QString* error) {
    QVector<DeptRow> out;
    for (const QSqlRecord& r : store::selectRows(db, sql, {}, error))
        out.push_back({r.value(0).toInt(), r.value(1).toString(), r.value(2).toInt()});
    return out;
}

DeptTree buildFrom(const QSqlDatabase& db, const QString& rootName, bool addRoot, QString* error) {
    QString err;
    const QString topSql = QStringLiteral(
        "SELECT Deptid, DeptName, SupDeptid FROM Dept WHERE SupDeptid = 0 ORDER BY Deptid");
    QVector<DeptRow> top = readDeptRows(db, topSql, &err);
    // The root row is inserted only when the first read succeeded and found no top-level row; a
    // failed insert keeps its error and the second read is skipped.
    if (addRoot && err.isEmpty() && top.isEmpty()) {
        QSqlQuery q(db);
        if (store::execSql(q,
                           QStringLiteral("INSERT INTO Dept (DeptName, SupDeptid) VALUES (?, 0)"),
                           {rootName}))
            top = readDeptRows(db, topSql, &err);
        else
            err = q.lastError().text();
    }
    QVector<DeptRow> others;
    if (err.isEmpty())
        others = readDeptRows(db,
                              QStringLiteral("SELECT Deptid, DeptName, SupDeptid FROM Dept "
                                             "WHERE SupDeptid <> 0 ORDER BY SupDeptid, Deptid"),
                              &err);
    // The error is always written, empty on success, and the tree is still built from whatever was
    // read before a failure.
    if (error)
        *error = err;
    return DeptTree::fromRows(top, others);
}

} // namespace

QString rootDeptName() {
    return store::text(texts::Resource::DeptName);
}

DeptTree BuildDeptTree(const QSqlDatabase& db, const QString& rootName, QString* error) {
    return buildFrom(db, rootName, true, error);
}

DeptTree ReadDeptTree(const QSqlDatabase& db, QString* error) {
    return buildFrom(db, QString(), false, error);
}

DeptTree BuildDeptPicker(const QSqlDatabase& db, const QString& rootName, QString* error) {
    DeptTree t = buildFrom(db, rootName, true, error);
    // Clears the selection that fromRows left on the last top-level node.
    t.setSelected(-1);
    return t;
}

QVector<int> CollectDeptIds(const DeptTree& tree, int node) {
    QVector<int> out;
    if (node < 0 || node >= tree.size())
        return out;
    // Pre-order, as flatOrder orders the subtree; the children of a removed node are still
    // followed because their lists are kept.
    std::function<void(int)> visit = [&](int i) {
        out.push_back(tree.node(i).deptId);
        for (int c : tree.node(i).children)
            visit(c);
    };
    visit(node);
    return out;
}

// ---- changing departments ----

DeptResult addDept(const QSqlDatabase& db, const QString& name, int parentDeptId) {
    DeptResult r;
    QSqlQuery q(db);
    if (!store::execSql(q, QStringLiteral("INSERT INTO Dept (DeptName, SupDeptid) VALUES (?, ?)"),
                        {name, parentDeptId})) {
        // Any failed insert, a duplicate name included, reports Msg79 rather than the database
        // text.
        r.message = store::text(texts::Msg79);
        return r;
    }
    // DeptName is unique, so the name finds the row just written on every engine.
    QString err;
    const QVector<QSqlRecord> rows = store::selectRows(
        db, QStringLiteral("SELECT Deptid FROM Dept WHERE DeptName = ?"), {name}, &err);
    // An empty result reports the query error if there is one, otherwise Msg79.
    if (rows.isEmpty()) {
        r.message = err.isEmpty() ? store::text(texts::Msg79) : err;
        return r;
    }
    r.ok = true;
    r.deptId = rows.first().value(0).toInt();
    return r;
}

DeptResult renameDept(const QSqlDatabase& db, int deptId, const QString& name) {
    DeptResult r;
    QSqlQuery q(db);
    if (!store::execSql(q, QStringLiteral("UPDATE Dept SET DeptName = ? WHERE Deptid = ?"),
                        {name, deptId})) {
        r.message = q.lastError().text();
        return r;
    }
    r.ok = true;
    r.deptId = deptId;
    return r;
}

bool deleteDeptEnabled(const DeptTree& tree, int node) {
    if (node < 0 || node >= tree.size() || tree.node(node).removed)
        return false;
    // Unlike deleteDeptVerdict this does not consider employees, so an enabled entry can still be
    // refused.
    return node != tree.firstNode() && !tree.hasChildren(node);
}

DeptDeleteVerdict deleteDeptVerdict(const DeptTree& tree, int node, int employeeCount) {
    // The checks run in this order, so a first node with children reports FirstNode; employeeCount
    // only matters for a top-level node.
    if (node < 0 || node >= tree.size() || tree.node(node).removed)
        return DeptDeleteVerdict::NoNode;
    if (node == tree.firstNode())
        return DeptDeleteVerdict::FirstNode;
    if (tree.hasChildren(node))
        return DeptDeleteVerdict::HasChildren;
    if (tree.isTopLevel(node) && employeeCount > 0)
        return DeptDeleteVerdict::TopLevelInUse;
    return DeptDeleteVerdict::Allowed;
}

QString deleteDeptRefusal(DeptDeleteVerdict v) {
    switch (v) {
    case DeptDeleteVerdict::HasChildren:
    case DeptDeleteVerdict::TopLevelInUse:
        return store::text(texts::MsgDeptNotEmpty);
    case DeptDeleteVerdict::Allowed:
    case DeptDeleteVerdict::NoNode:
    case DeptDeleteVerdict::FirstNode:
        break;
    }
    return {};
}

DeptResult deleteDept(const QSqlDatabase& db, const DeptTree& tree, int node) {
    DeptResult r;
    int employees = 0;
    // Employees are counted only for a top-level node, the one case where they can block; for
    // others the count stays 0, and a failed count ends the call before any verdict.
    if (node >= 0 && node < tree.size() && tree.isTopLevel(node)) {
        QString err;
        const QVector<QSqlRecord> rows =
            store::selectRows(db, QStringLiteral("SELECT COUNT(*) FROM Userinfo WHERE Deptid = ?"),
                              {tree.node(node).deptId}, &err);
        if (!err.isEmpty()) {
            r.message = err;
            return r;
        }
        employees = rows.isEmpty() ? 0 : rows.first().value(0).toInt();
    }
    const DeptDeleteVerdict v = deleteDeptVerdict(tree, node, employees);
    if (v != DeptDeleteVerdict::Allowed) {
        r.message = deleteDeptRefusal(v);
        return r;
    }
    const int d = tree.node(node).deptId;
    // The department goes together with the move of its employees, never without it: they
    // would be left in a department that no longer exists.
    QSqlQuery q(db);
    store::Transaction t(db);
    // Both statements share one transaction; an early return skips t.commit, and the tree passed
    // in is not changed here.
    if (!store::execSql(q, QStringLiteral("DELETE FROM Dept WHERE Deptid = ?"), {d})) {
        r.message = q.lastError().text();
        return r;
    }
    // A top-level node only reaches this point with no employees, so only a child department moves
    // its staff, to parentDeptId.
    if (!tree.isTopLevel(node) &&
        !store::execSql(q, QStringLiteral("UPDATE Userinfo SET Deptid = ? WHERE Deptid = ?"),
                        {tree.parentDeptId(node), d})) {
        r.message = q.lastError().text();
        return r;
    }
    if (!t.commit(&r.message))
        return r;
    r.ok = true;
    r.deptId = d;
    return r;
}

int moveEmployees(const QSqlDatabase& db, const QStringList& userids, int deptId, QString* error,
                  const std::function<void()>& step) {
    int moved = 0;
    // One commit for the whole move: a commit per employee made moving a large register take
    // minutes.
    QSqlQuery q(db);
    store::Transaction t(db);
    for (const QString& u : userids) {
        if (!store::execSql(q, QStringLiteral("UPDATE Userinfo SET Deptid = ? WHERE Userid = ?"),
                            {deptId, u})) {
            if (error)
                *error = q.lastError().text();
            return 0;
        }
        // Only updates that hit a row are counted: ids A, B, C with B not on file give 2.
        moved += q.numRowsAffected() > 0 ? 1 : 0;
        if (step)
            step();
    }
    // A failed commit also gives 0, with the error, after step has already run once per employee.
    return t.commit(error) ? moved : 0;
}

} // namespace mirelo::personnel
