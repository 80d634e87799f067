#pragma once
// Set-up shared by the window tests: a fresh data folder, its database seeded before the window
// opens (with terminals registered on TCP where simulated terminals stand in), and waiting on
// the window while its event loop runs.
#include "termsim/lib/sim_options.h"

#include <QSqlDatabase>
#include <QString>
#include <cstdint>
#include <functional>
#include <initializer_list>

class QWidget;

namespace mirelo::testing {

// Runs the event loop until `done` holds or `ms` have passed; whether it holds.
bool waitFor(const std::function<bool()>& done, int ms = 15000);

// A fresh, empty folder made the program's data folder, with the language state reset.
QString freshAppDir();

// Opens the database of the data folder `dir`, brings its schema up to date, runs `fill` on it
// and closes it again. Under ASSERT_NO_FATAL_FAILURE a failure in here or in `fill` ends the
// caller.
void seedDatabase(const QString& dir, const std::function<void(QSqlDatabase&)>& fill = {});

// A terminal registered on TCP at 127.0.0.1:port.
struct TcpTerminal {
    const char* number;
    const char* serial;
    const char* name;
    quint16 port;
};

// Seeds the database of `dir` with these terminals registered, in this order.
void registerTerminals(const QString& dir, std::initializer_list<TcpTerminal> terminals);

// A simulated terminal with this serial that answers only frames addressed to it; of `model`,
// or of the simulator's own model when none is named.
termsim::SimOptions simAt(std::int64_t serial, const char* model = nullptr);

// A local TCP port nothing listens on.
quint16 closedPort();

// Saves a picture of a widget when MIRELO_SHOTS names a folder.
void shot(QWidget* w, const char* name);

} // namespace mirelo::testing
