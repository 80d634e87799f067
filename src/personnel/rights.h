#pragma once
#include "store/data_module.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>

namespace mirelo::personnel {

// The access-rights tree of TFrmSetPower: five group nodes (terminal groups FloorID 0 to 4),
// each with its terminals. Node states: 1 not ticked, 2 ticked.
class RightsTree {
public:
    static constexpr int kGroups = 5;
    enum State { Unticked = 1, Ticked = 2 };

    struct Node {
        QString text;
        QString clientNumber; // terminals: FingerClient.ClientNumber as stored; groups: empty
        int number = 0;       // the terminal number as an integer; groups: 0
        int parent = -1;      // -1: a group node
        QVector<int> children;
        int state = Unticked;
    };

    // The five group nodes with the given texts ("第1组" ... when fewer are given).
    explicit RightsTree(const QStringList& groupTexts = {});

    int size() const { return int(m_nodes.size()); }
    const Node& node(int i) const { return m_nodes.at(i); }
    int group(int floor) const { return floor; } // group nodes are nodes 0 to 4
    bool isGroup(int i) const { return m_nodes.at(i).parent < 0; }
    QVector<int> flatOrder() const;

    int addTerminal(int floor, const QString& clientNumber, const QString& clientName);
    void setState(int i, int state) { m_nodes[i].state = state; }

    // The ticked terminal nodes, in flat order.
    QVector<int> tickedTerminals() const;
    QStringList tickedClientNumbers() const;

private:
    QVector<Node> m_nodes;
};

// The default texts of the five group nodes.
QStringList defaultGroupTexts();
// The texts of the group nodes: FrmSetPower/cxTreeView1.Items[i].Text, i = 0 to 4.
QStringList rightsGroupTexts();

// Builds the terminal nodes from FingerClient (each group ordered by ClientNumber) and ticks the
// terminals of `userid` (none when empty). A stored right names its terminal by number, so
// "007" and "7" are the same terminal.
RightsTree FillRightsTree(const QSqlDatabase& db, const QStringList& groupTexts,
                          const QString& userid, QString* error = nullptr);

// A click on a node's check box, or the space key: the tick logic.
void ToggleRightsNode(RightsTree& tree, int node);

// Setting rights: each employee's rights become exactly the given terminals
// (PowerFlag 0), in the order given. False (with the error) at the first failing statement;
// no employee's rights are then changed. `step` runs after each employee (the progress bar).
bool saveRights(const QSqlDatabase& db, const QStringList& userids,
                const QStringList& clientNumbers, QString* error = nullptr,
                const std::function<void()>& step = {});

// Copying rights, once the operator confirmed: the source's Groupid, UserFlag and rights rows
// (PowerFlag as stored) onto every target except the source itself. `step` runs once per
// target, skipped or not (the progress bar).
struct CopyPowerResult {
    bool sourceFound = false;
    int copied = 0;
    int skipped = 0;
    QString error; // a database error; no target is then changed (copied is 0)
};
CopyPowerResult copyPower(const QSqlDatabase& db, const QString& sourceUserid,
                          const QStringList& targets, const std::function<void()>& step = {});

// The terminal numbers of an employee joined by ",", in ClientNumber order: the grid's column
// "机器".
QString TerminalsOfEmployee(const store::UserPowerSet& rights, const QString& userid);

} // namespace mirelo::personnel
