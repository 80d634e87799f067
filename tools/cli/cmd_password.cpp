// The administrator password of the console, for an administrator who has lost it and can reach
// the program folder: "password set" stores a new one as the password dialog does, "password
// clear" removes the login.
#include "cli/cli_commands.h"
#include "ops/admin_password.h"

#include <cstdio>
#ifndef Q_OS_WIN
#include <termios.h>
#include <unistd.h>
#else
#include <windows.h>
#endif

namespace mirelo::cli {

namespace {

// Typing on a terminal is not shown while it lives.
class NoEcho {
public:
    explicit NoEcho(bool active) {
        if (!active)
            return;
#ifndef Q_OS_WIN
        if (::tcgetattr(STDIN_FILENO, &m_saved) != 0)
            return;
        termios quiet = m_saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        m_active = ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
#else
        m_in = ::GetStdHandle(STD_INPUT_HANDLE);
        if (!::GetConsoleMode(m_in, &m_saved))
            return;
        m_active = ::SetConsoleMode(m_in, m_saved & ~DWORD(ENABLE_ECHO_INPUT)) != 0;
#endif
    }
    ~NoEcho() {
        if (!m_active)
            return;
#ifndef Q_OS_WIN
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &m_saved);
#else
        ::SetConsoleMode(m_in, m_saved);
#endif
    }
    NoEcho(const NoEcho&) = delete;
    NoEcho& operator=(const NoEcho&) = delete;

private:
    bool m_active = false;
#ifndef Q_OS_WIN
    termios m_saved{};
#else
    HANDLE m_in = nullptr;
    DWORD m_saved = 0;
#endif
};

bool stdinIsConsole() {
#ifndef Q_OS_WIN
    return ::isatty(STDIN_FILENO) == 1;
#else
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
#endif
}

// One line of the answers; false at the end of the input.
bool readSecret(CliApp& app, const char* prompt, QString& line) {
    if (!app.in || app.in->atEnd())
        return false;
    if (app.interactive) {
        app.err << prompt;
        app.err.flush();
    }
    line = app.in->readLine();
    if (app.interactive) {
        app.err << '\n'; // the Enter typed was not shown either
        app.err.flush();
    }
    return !line.isNull();
}

} // namespace

// "password set": the new password twice from standard input, one line each; an empty one
// removes the login, as the dialog's empty new password does.
int cmdPasswordSet(CliApp& app, const QCommandLineParser&) {
    QString first;
    QString second;
    {
        const NoEcho quiet(app.interactive && stdinIsConsole());
        if (!readSecret(app, "New password: ", first) ||
            !readSecret(app, "Repeat the new password: ", second))
            return app.failure(app.command +
                               QStringLiteral(": expected the new password twice, one line each, "
                                              "on standard input; nothing was written"));
    }
    if (first != second)
        return app.failure(app.command +
                           QStringLiteral(": the two entries differ; nothing was written"));
    if (!ops::storeAdminPassword(app.appDir, first))
        return app.failure(app.command + QStringLiteral(": cannot write ") + app.appDir +
                           QStringLiteral("DOZurov.dat"));
    app.out << (first.isEmpty() ? "password removed: the console starts without a login\n"
                                : "password set: the console asks for it from its next start\n");
    app.out.flush();
    return ExitOk;
}

// "password clear": removes the login (asks first).
int cmdPasswordClear(CliApp& app, const QCommandLineParser& args) {
    const int go = app.confirm(app.command,
                               QStringLiteral("Remove the administrator password? The console "
                                              "then starts without a login."),
                               args.isSet(QStringLiteral("yes")));
    if (go != ExitOk)
        return go;
    if (!ops::storeAdminPassword(app.appDir, QString()))
        return app.failure(app.command + QStringLiteral(": cannot write ") + app.appDir +
                           QStringLiteral("DOZurov.dat"));
    app.out << "password removed: the console starts without a login\n";
    app.out.flush();
    return ExitOk;
}

int cmdPassword(CliApp& app, const QCommandLineParser&) {
    return app.usageError(QStringLiteral("password: expected 'password set' or 'password clear'"));
}

} // namespace mirelo::cli
