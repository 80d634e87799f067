#pragma once
#include "session/command_context.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace mirelo::commands {

// Clock data of the set-clock command: year - 2000 (one byte, wrapping), month, day, hour,
// minute, second, each a plain unsigned byte. The local time is sent as it is: terminals keep
// local time and know nothing of zones.
QByteArray clockData(const QDateTime& t);

// The model reply's data: up to 8 single-byte characters, ended by the first zero byte.
QString modelName(const QByteArray& data);

// Which operations a model offers, by plain substring tests on its name (case matters).
bool modelSupportsBells(const QString& model);             // "RK-A", "RK-B" or "RK-C"
bool modelSupportsGroupsAndMessages(const QString& model); // "RK-B" or "RK-C"
bool modelSupportsNetwork(const QString& model);           // name ends with "N"
bool modelSupportsTemplates(const QString& model);         // all but "RK-C"

// The command routines. Each uses the link the caller opened (ctx.link()), appends its line
// (caption + text) to the information pane and returns true on success.
bool SetClock(session::CommandContext& ctx, const QString& caption, qint64 serial);
bool Initialise(session::CommandContext& ctx, const QString& caption, qint64 serial);
bool OpenDoor(session::CommandContext& ctx, const QString& caption, qint64 serial);
bool ClearAdministrators(session::CommandContext& ctx, const QString& caption, qint64 serial);

// Reads the model into ctx.machine().Model. Writes a line only on failure, and then leaves
// Model as it was.
bool ReadModel(session::CommandContext& ctx, const QString& caption, qint64 serial);

// The line a terminal gets when its model lacks an operation.
QString noSuchFunctionText();

} // namespace mirelo::commands
