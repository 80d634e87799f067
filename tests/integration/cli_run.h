#pragma once
// mirelo-cli run in-process with its output captured, for the CLI tests.
#include "cli/cli_app.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

namespace mirelo::testing {

struct CliRun {
    int rc = -1;
    QString out;
    QString err;
};

// `args` without the program name. Non-interactive unless `opts` says otherwise.
inline CliRun runCliCaptured(const QStringList& args, cli::CliOptions opts = {}) {
    CliRun r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.rc = cli::runCli(args, out, err, opts);
    out.flush();
    err.flush();
    return r;
}

} // namespace mirelo::testing
