#pragma once
#include "ops/operation_context.h"
#include "ops/terminal_list.h"
#include "ops/terminal_visit.h"
#include "store/terminal_params_file.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVector>

namespace mirelo::ops {

// The terminal parameter and status list dialogs' work on the worker: their batch routines,
// the parameter dialog's first read and the status dialog's read-back.

// RunSetParamsBatch's command routine: the dialog's fields, taken when OK was pressed, encoded
// for every terminal; each terminal that accepts both blocks saves them to `presetsFile`.
TerminalRoutine setParamsRoutine(const store::TerminalParamFields& fields,
                                 const QString& presetsFile);

// RunSetStatusBatch's command routine with a block built once, from the table as the dialog
// left it.
TerminalRoutine setStatusRoutine(const QByteArray& block);
// The status list block from the Status table (the table row's routine builds it anew for
// every terminal from the job's own connection).
QByteArray statusBlockFromTable(const QSqlDatabase& db, QString* error = nullptr);

// The index of the first ticked item, or -1.
int firstTicked(const QVector<TerminalItem>& items);

// What the parameter dialog shows when it opens: the blocks of the first ticked terminal;
// when it cannot be reached or read (caption + Msg46 from the read, then caption + Msg42; the
// terminal marked "0" and the busy mark cleared), section TCParam of `presetsFile`.
struct ParamsLoad {
    bool fromTerminal = false;
    store::TerminalParamFields fields;
    QString firmware; // the terminal's firmware text, when read
};
ParamsLoad loadParams(OperationContext& ctx, const QVector<TerminalItem>& items,
                      const QString& presetsFile);

// The status dialog's hidden read: the status list of the first ticked terminal, stored in
// the Status table of the job's connection (the described entries, then every later status
// its own number). The terminal is marked "1" when it answered, else "0".
struct StatusRead {
    bool noneTicked = false;
    bool ok = false;
    QStringList described;
    QString storeError; // the table could not be written
};
StatusRead readStatusList(OperationContext& ctx, const QVector<TerminalItem>& items);

} // namespace mirelo::ops
