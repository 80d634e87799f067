/*
 * Builds and edits the rights dialog's access-rights tree and writes employees' rights to
 * UserPower. FillRightsTree puts the terminals from FingerClient under their five group nodes and
 * ticks those the employee already has. ToggleRightsNode keeps group and terminal ticks in step,
 * and tickedClientNumbers then gives the list that saveRights writes. copyPower copies one
 * employee's group, flag and rights rows onto other employees. Both writers run inside one
 * store::Transaction and return before committing at the first failed statement.
 */
#include "personnel/rights.h"

#include "store/database.h"
#include "store/texts.h"
#include "store/transaction.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace mirelo::personnel {

namespace {

// A stored terminal number and a terminal match when they are the same number ("007" is 7),
// or, for numbers that are not decimal, the same text.
bool sameTerminal(const RightsTree::Node& n, const QString& stored) {
    bool ok = false;
    const int v = stored.trimmed().toInt(&ok);
    bool nodeOk = false;
    n.clientNumber.trimmed().toInt(&nodeOk);
    // Example: stored "007" and terminal "7" both parse, so 7 == 7 matches. Stored "A7" does not
    // parse, so it must equal the terminal's text exactly, with no trimming.
    if (ok && nodeOk)
        return v == n.number;
    return stored == n.clientNumber;
}

} // namespace

RightsTree::RightsTree(const QStringList& groupTexts) {
    const QStringList defaults = defaultGroupTexts();
    for (int f = 0; f < kGroups; ++f) {
        Node g;
        // Missing texts fall back to the defaults one by one and extra texts are ignored, so nodes
        // 0 to 4 are always the groups.
        g.text = f < groupTexts.size() ? groupTexts.at(f) : defaults.at(f);
        m_nodes.push_back(g);
    }
}

// Gives each group followed by its terminals in the order they were added. This is the display
// order, whatever order the groups were filled in.
QVector<int> RightsTree::flatOrder() const {
    QVector<int> out;
    for (int g = 0; g < kGroups; ++g) {
        out.push_back(g);
        out += m_nodes[g].children;
    }
    return out;
}

int RightsTree::addTerminal(int floor, const QString& clientNumber, const QString& clientName) {
    Node n;
    // Example: number "7" and name "Gate" give "7[Gate]".
    n.text = clientNumber + QLatin1Char('[') + clientName + QLatin1Char(']');
    n.clientNumber = clientNumber;
    // A number that does not parse gives 0, and sameTerminal then compares text instead.
    n.number = clientNumber.trimmed().toInt();
    n.parent = floor;
    m_nodes.push_back(n);
    const int i = int(m_nodes.size()) - 1;
    // `floor` must be a group index from 0 to 4. The new node's index is returned.
    m_nodes[floor].children.push_back(i);
    return i;
}

QVector<int> RightsTree::tickedTerminals() const {
    QVector<int> out;
    for (int i : flatOrder()) {
        // Group ticks are ignored; only terminals count as rights.
        if (!isGroup(i) && m_nodes[i].state == Ticked)
            out.push_back(i);
    }
    return out;
}

QStringList RightsTree::tickedClientNumbers() const {
    QStringList out;
    for (int i : tickedTerminals())
        out << m_nodes[i].clientNumber;
    return out;
}

namespace {

namespace P = texts::FrmSetPower;
// Kept in group order, and both text functions rely on it having kGroups entries.
const store::TextKey* const kGroupTexts[RightsTree::kGroups] = {
    &P::cxTreeView1_Items_0_Text, &P::cxTreeView1_Items_1_Text, &P::cxTreeView1_Items_2_Text,
    &P::cxTreeView1_Items_3_Text, &P::cxTreeView1_Items_4_Text};

} // namespace

QStringList defaultGroupTexts() {
    QStringList out;
    for (const store::TextKey* t : kGroupTexts)
        out << QString::fromUtf8(t->def);
    return out;
}

QStringList rightsGroupTexts() {
    QStringList out;
    for (const store::TextKey* t : kGroupTexts)
        out << store::text(*t);
    return out;
}

RightsTree FillRightsTree(const QSqlDatabase& db, const QStringList& groupTexts,
                          const QString& userid, QString* error) {
    RightsTree tree(groupTexts);
    QString err;
    // Groups are read from 4 down to 0. The loop stops at the first error, leaving in the tree the
    // groups read so far.
    for (int f = RightsTree::kGroups - 1; f >= 0 && err.isEmpty(); --f) {
        const QVector<QSqlRecord> rows =
            store::selectRows(db,
                              QStringLiteral("SELECT ClientNumber, ClientName FROM FingerClient "
                                             "WHERE FloorID = ? ORDER BY ClientNumber"),
                              {f}, &err);
        for (const QSqlRecord& r : rows)
            tree.addTerminal(f, r.value(0).toString(), r.value(1).toString());
    }
    // Nothing is ticked when the terminal query failed or no employee is given.
    if (err.isEmpty() && !userid.isEmpty()) {
        const QVector<QSqlRecord> rows =
            store::selectRows(db,
                              QStringLiteral("SELECT ClientNumber FROM UserPower WHERE Userid = ? "
                                             "ORDER BY ClientNumber"),
                              {userid}, &err);
        const QVector<int> order = tree.flatOrder();
        for (const QSqlRecord& r : rows) {
            const QString stored = r.value(0).toString();
            // Group nodes carry no terminal, so a terminal numbered 0 is found like any other.
            for (int i : order) {
                if (!tree.isGroup(i) && sameTerminal(tree.node(i), stored)) {
                    tree.setState(i, RightsTree::Ticked);
                    // Only the first match in flat order is ticked, and a right with no matching
                    // terminal is dropped. Group nodes stay unticked here.
                    break;
                }
            }
        }
    }
    if (error)
        *error = err;
    return tree;
}

void ToggleRightsNode(RightsTree& tree, int n) {
    if (n < 0 || n >= tree.size())
        return;
    const RightsTree::Node& node = tree.node(n);
    // Any state other than 1 or 2 leaves the node unchanged.
    const int to = node.state == RightsTree::Unticked ? RightsTree::Ticked
                   : node.state == RightsTree::Ticked ? RightsTree::Unticked
                                                      : 0;
    if (to == 0)
        return;
    tree.setState(n, to);
    if (tree.isGroup(n)) {
        // A group click sets all of its terminals to the group's new state.
        for (int c : tree.node(n).children)
            tree.setState(c, to);
        return;
    }
    const int g = tree.node(n).parent;
    if (to == RightsTree::Ticked) {
        // Ticking a single terminal ticks its group.
        tree.setState(g, RightsTree::Ticked);
        return;
    }
    // Unticking a terminal unticks the group only when no sibling is still ticked.
    for (int c : tree.node(g).children) {
        if (tree.node(c).state == RightsTree::Ticked)
            return;
    }
    tree.setState(g, RightsTree::Unticked);
}

bool saveRights(const QSqlDatabase& db, const QStringList& userids,
                const QStringList& clientNumbers, QString* error,
                const std::function<void()>& step) {
    // All employees or none: an error between an employee's delete and inserts would otherwise
    // leave that employee with no rights at all.
    QSqlQuery q(db);
    store::Transaction t(db);
    auto fail = [&] {
        if (error)
            *error = q.lastError().text();
        return false;
    };
    // Example: two employees and three terminals run two deletes and six inserts. An empty
    // terminal list leaves each employee with no rights.
    for (const QString& u : userids) {
        if (!store::execSql(q, QStringLiteral("DELETE FROM UserPower WHERE Userid = ?"), {u}))
            return fail();
        for (const QString& c : clientNumbers) {
            if (!store::execSql(q,
                                QStringLiteral("INSERT INTO UserPower (Userid, ClientNumber, "
                                               "PowerFlag) VALUES (?, ?, 0)"),
                                {u, c}))
                return fail();
        }
        if (step)
            step();
    }
    return t.commit(error);
}

CopyPowerResult copyPower(const QSqlDatabase& db, const QString& source, const QStringList& targets,
                          const std::function<void()>& step) {
    CopyPowerResult r;
    const QVector<QSqlRecord> src = store::selectRows(
        db, QStringLiteral("SELECT Groupid, UserFlag FROM Userinfo WHERE Userid = ?"), {source},
        &r.error);
    // An unknown source returns with sourceFound false; error is set only when the query itself
    // failed.
    if (src.isEmpty())
        return r;
    r.sourceFound = true;
    const QVariant groupid = src.first().value(0);
    const QVariant userFlag = src.first().value(1);
    const QVector<QSqlRecord> power = store::selectRows(
        db, QStringLiteral("SELECT ClientNumber, PowerFlag FROM UserPower WHERE Userid = ?"),
        {source}, &r.error);
    // A failed rights read stops the run before anything is written.
    if (!r.error.isEmpty())
        return r;

    // All targets or none, as the rights dialog saves.
    QSqlQuery q(db);
    store::Transaction txn(db);
    for (const QString& t : targets) {
        // A target equal to the source is counted as skipped but still advances the progress step.
        if (t == source) {
            ++r.skipped;
            if (step)
                step();
            continue;
        }
        bool ok = store::execSql(
            q, QStringLiteral("UPDATE Userinfo SET Groupid = ?, UserFlag = ? WHERE Userid = ?"),
            {groupid, userFlag, t});
        ok = ok && store::execSql(q, QStringLiteral("DELETE FROM UserPower WHERE Userid = ?"), {t});
        for (int i = 0; ok && i < power.size(); ++i)
            ok = store::execSql(q,
                                QStringLiteral("INSERT INTO UserPower (Userid, ClientNumber, "
                                               "PowerFlag) VALUES (?, ?, ?)"),
                                {t, power[i].value(0).toString(), power[i].value(1)});
        if (!ok) {
            r.error = q.lastError().text();
            // copied is reset because nothing from this run will be committed.
            r.copied = 0;
            return r;
        }
        ++r.copied;
        if (step)
            step();
    }
    // A failed commit also reports no targets copied.
    if (!txn.commit(&r.error))
        r.copied = 0;
    return r;
}

QString TerminalsOfEmployee(const store::UserPowerSet& rights, const QString& userid) {
    // Example: terminals "1" and "7" give "1,7", and no terminals give an empty string.
    return rights.terminalsOf(userid).join(QLatin1Char(','));
}

} // namespace mirelo::personnel
