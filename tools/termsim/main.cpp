// mirelo-termsim: a terminal that answers the console over TCP and/or a serial pseudo-terminal.
#include "termsim/lib/sim_service.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QHostAddress>
#include <cstdio>
#include <optional>

using namespace mirelo::termsim;

namespace {

// Each line is flushed at once, so a process reading this program's output through a pipe sees
// "listening on ..." or an error without waiting for the stdio buffer to fill.
void say(FILE* to, const QString& line) {
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// Every bad-usage path in main returns this value, so exit status 2 means the command line was
// rejected, while 1 is kept for a service that failed to start.
int usageError(const QString& text) {
    say(stderr, QStringLiteral("mirelo-termsim: ") + text);
    say(stderr, QStringLiteral("Try 'mirelo-termsim --help'."));
    return 2;
}

// "0x48" in hexadecimal, anything else in decimal.
std::optional<int> parseCode(const QString& text) {
    // The "0x" prefix is matched in either case and the rest is read as hexadecimal: "0x48" and
    // "72" both give 72, while "0x" alone leaves an empty string that fails to parse.
    bool ok = false;
    const int v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                      ? text.mid(2).toInt(&ok, 16)
                      : text.toInt(&ok, 10);
    // A command code is one byte, so anything outside 0 to 255 is refused, including a negative
    // decimal such as "-1" that toInt itself accepts.
    if (!ok || v < 0 || v > 255)
        return std::nullopt;
    return v;
}

// HOST:PORT, [v6-host]:PORT or a bare PORT (on the loopback address).
bool parseListen(const QString& text, QString& host, quint16& port) {
    QString h = QStringLiteral("127.0.0.1");
    QString p = text;
    // Splitting at the last colon lets a bracketed IPv6 host keep its own colons: "[::1]:5010"
    // gives host "[::1]", stripped below to "::1", and port 5010.
    const auto colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) {
        h = text.left(colon);
        p = text.mid(colon + 1);
        if (h.startsWith(QLatin1Char('[')) && h.endsWith(QLatin1Char(']')))
            h = h.mid(1, h.size() - 2);
        // QHostAddress accepts only literal addresses, so "localhost" is mapped to loopback here;
        // any other name makes isNull() true and the parse fails.
        if (h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            h = QStringLiteral("127.0.0.1");
    }
    // Port 0 passes this check on purpose, since the option's help says it picks a free port; an
    // empty or non-numeric port fails toUInt. The outputs are written only on success.
    bool ok = false;
    const uint v = p.toUInt(&ok);
    if (!ok || v > 65535 || QHostAddress(h).isNull())
        return false;
    host = h;
    port = static_cast<quint16>(v);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("mirelo-termsim"));

    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Simulated time-attendance terminal. Answers the console's command frames over TCP\n"
        "(loopback unless --allow-remote) and, with --serial, on a pseudo-terminal paced at\n"
        "9600 bit/s. Prints \"listening on HOST:PORT\" and \"serial on DEVICE\" once ready."));
    p.addHelpOption();
    const QCommandLineOption listen(
        QStringLiteral("listen"),
        QStringLiteral("TCP address to listen on (default 127.0.0.1:5010; "
                       "port 0 picks a free one)."),
        QStringLiteral("HOST:PORT"), QStringLiteral("127.0.0.1:5010"));
    const QCommandLineOption noTcp(QStringLiteral("no-tcp"),
                                   QStringLiteral("Do not listen on TCP."));
    const QCommandLineOption allowRemote(
        QStringLiteral("allow-remote"),
        QStringLiteral("Allow a listen address other than loopback."));
    const QCommandLineOption serial(QStringLiteral("serial"),
                                    QStringLiteral("Open a serial pseudo-terminal."));
    const QCommandLineOption noPacing(
        QStringLiteral("no-pacing"),
        QStringLiteral("Send serial replies at full speed instead of 9600 bit/s."));
    const QCommandLineOption state(
        QStringLiteral("state"),
        QStringLiteral("JSON file holding the terminal's state; written after "
                       "every change (default: memory only)."),
        QStringLiteral("FILE"));
    const QCommandLineOption serialNumber(
        QStringLiteral("serial-number"),
        QStringLiteral("Serial number of the terminal (default 20000)."), QStringLiteral("N"),
        QStringLiteral("20000"));
    const QCommandLineOption model(
        QStringLiteral("model"),
        QStringLiteral("Model name, up to 8 characters (default K300: no bells, "
                       "door periods, messages or network settings)."),
        QStringLiteral("NAME"), QStringLiteral("K300"));
    const QCommandLineOption strictId(
        QStringLiteral("strict-id"),
        QStringLiteral("Ignore frames addressed to another serial number."));
    const QCommandLineOption noReply(QStringLiteral("fault-no-reply"),
                                     QStringLiteral("Never reply."));
    const QCommandLineOption badCrc(QStringLiteral("fault-bad-crc"),
                                    QStringLiteral("Reply with a wrong CRC."));
    const QCommandLineOption notice(QStringLiteral("fault-notice"),
                                    QStringLiteral("Send a 0xDF frame before each reply."));
    const QCommandLineOption noticeOnly(
        QStringLiteral("fault-notice-only"),
        QStringLiteral("Send a 0xDF frame instead of each reply, then nothing."));
    const QCommandLineOption junkBefore(QStringLiteral("fault-junk-before"),
                                        QStringLiteral("Send stray bytes before each reply."));
    const QCommandLineOption split(
        QStringLiteral("fault-split"),
        QStringLiteral("Send each reply in two writes with a pause between."));
    const QCommandLineOption junkAfter(QStringLiteral("fault-junk-after"),
                                       QStringLiteral("Send stray bytes right after each reply."));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
                                   QStringLiteral("Wait N ms before each reply."),
                                   QStringLiteral("N"));
    const QCommandLineOption refuse(
        QStringLiteral("refuse"),
        QStringLiteral("Answer command CMD (0x.. or decimal) with return code 1."),
        QStringLiteral("CMD"));
    const QCommandLineOption closeAfter(QStringLiteral("close-after"),
                                        QStringLiteral("Drop each TCP connection after K frames."),
                                        QStringLiteral("K"));
    const QCommandLineOption seed(
        QStringLiteral("seed-records"),
        QStringLiteral("Add N punches of random users at start, one minute apart up to now."),
        QStringLiteral("N"));
    const QCommandLineOption seedUsersOpt(
        QStringLiteral("seed-users"),
        QStringLiteral("Replace the users with N made-up users, both fingers enrolled."),
        QStringLiteral("N"));
    const QCommandLineOption refuseUsers(
        QStringLiteral("refuse-users"),
        QStringLiteral("Refuse the users of each written batch whose bit is set in MASK "
                       "(0x.. or decimal; bit 0 the first user)."),
        QStringLiteral("MASK"));
    const QCommandLineOption punchEvery(
        QStringLiteral("punch-every"),
        QStringLiteral("Add a punch of a random user every SECONDS while running."),
        QStringLiteral("SECONDS"));
    p.addOptions({listen, noTcp,     allowRemote, serial, noPacing,   state,      serialNumber,
                  model,  strictId,  noReply,     badCrc, notice,     noticeOnly, junkBefore,
                  split,  junkAfter, delay,       refuse, closeAfter, seed,       punchEvery});
    p.addOptions({seedUsersOpt, refuseUsers});
    // process() handles --help and unknown options itself before any check below runs.
    p.process(app);
    // The simulator takes no positional arguments, so a stray word is reported instead of being
    // silently ignored.
    if (!p.positionalArguments().isEmpty())
        return usageError(
            QStringLiteral("unexpected argument: %1").arg(p.positionalArguments().first()));

    SimOptions o;
    o.tcp = !p.isSet(noTcp);
    o.serialPty = p.isSet(serial);
    o.pacedSerial = !p.isSet(noPacing);
    o.stateFile = p.value(state);
    o.checkIdentifier = p.isSet(strictId);
    // A state file from an earlier run keeps its terminal's identity unless told otherwise.
    TerminalState previous;
    const bool havePrevious = !o.stateFile.isEmpty() && QFileInfo::exists(o.stateFile) &&
                              loadState(o.stateFile, previous);
    // An explicit --model wins, then the saved model, then the option's default "K300".
    o.model = p.isSet(model) || !havePrevious ? p.value(model) : previous.model;
    // toLatin1 and toUtf8 agree only on ASCII: "K300" passes, but "é" gives one byte in Latin-1
    // and two in UTF-8, and a character outside Latin-1 turns into '?', so either is rejected.
    if (o.model.isEmpty() || o.model.size() > 8 || o.model.toLatin1() != o.model.toUtf8())
        return usageError(QStringLiteral("--model takes 1 to 8 single-byte characters"));
    bool ok = false;
    // The comma expression sets ok when the saved serial is used, because no parse happens on that
    // branch; without it ok would stay false and the check below would reject a valid saved
    // serial.
    o.serial = p.isSet(serialNumber) || !havePrevious ? p.value(serialNumber).toLongLong(&ok)
                                                      : (ok = true, previous.serial);
    if (!ok || o.serial < 0)
        return usageError(QStringLiteral("--serial-number takes a non-negative decimal number"));
    // At least one transport must be open, otherwise the simulator would run with no way to be
    // reached.
    if (!o.tcp && !o.serialPty)
        return usageError(QStringLiteral("--no-tcp needs --serial"));
    // The listen address is parsed even with --no-tcp, so a malformed --listen is reported in
    // every mode.
    if (!parseListen(p.value(listen), o.listenHost, o.listenPort))
        return usageError(
            QStringLiteral("--listen takes HOST:PORT with an IP address, e.g. 127.0.0.1:5010"));
    if (o.tcp && !QHostAddress(o.listenHost).isLoopback() && !p.isSet(allowRemote))
        return usageError(
            QStringLiteral("%1 is not a loopback address; add --allow-remote to listen there")
                .arg(o.listenHost));

    if (p.isSet(seed)) {
        o.seedRecords = p.value(seed).toInt(&ok);
        // The upper bound 0xFFFFFF is the 16777215 named in the message.
        if (!ok || o.seedRecords < 0 || o.seedRecords > 0xFFFFFF)
            return usageError(QStringLiteral("--seed-records takes a number up to 16777215"));
    }
    if (p.isSet(seedUsersOpt)) {
        o.seedUsers = p.value(seedUsersOpt).toInt(&ok);
        if (!ok || o.seedUsers < 0 || o.seedUsers > 65535)
            return usageError(QStringLiteral("--seed-users takes a number up to 65535"));
    }
    if (p.isSet(refuseUsers)) {
        const QString m = p.value(refuseUsers);
        // Read like --refuse, "0x" for hexadecimal and decimal otherwise, but bounded to 16 bits:
        // "0x0002" refuses the second user of each written batch.
        const uint v = m.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
                           ? m.mid(2).toUInt(&ok, 16)
                           : m.toUInt(&ok, 10);
        if (!ok || v > 0xFFFF)
            return usageError(QStringLiteral("--refuse-users takes a 16-bit mask, e.g. 0x0002"));
        o.refuseUserMask = static_cast<int>(v);
    }
    if (p.isSet(punchEvery)) {
        o.punchEverySecs = p.value(punchEvery).toInt(&ok);
        // A punch interval must be at least one second and at most one day.
        if (!ok || o.punchEverySecs < 1 || o.punchEverySecs > 86400)
            return usageError(QStringLiteral("--punch-every takes 1 to 86400 seconds"));
    }

    // Each fault option maps directly onto one Faults member and takes effect once it reaches the
    // service through setFaults.
    Faults f;
    f.noReply = p.isSet(noReply);
    f.badCrc = p.isSet(badCrc);
    f.noticeBefore = p.isSet(notice);
    f.noticeOnly = p.isSet(noticeOnly);
    f.junkBefore = p.isSet(junkBefore);
    f.splitReply = p.isSet(split);
    f.junkAfter = p.isSet(junkAfter);
    if (p.isSet(delay)) {
        f.delayMs = p.value(delay).toInt(&ok);
        // A delay of 0 is accepted and behaves like no --delay-ms at all.
        if (!ok || f.delayMs < 0)
            return usageError(QStringLiteral("--delay-ms takes a number of milliseconds"));
    }
    if (p.isSet(refuse)) {
        const auto code = parseCode(p.value(refuse));
        if (!code)
            return usageError(QStringLiteral("--refuse takes a command code, e.g. 0x48 or 72"));
        f.refuseCommand = *code;
    }
    if (p.isSet(closeAfter)) {
        // Only negative values or non-numbers are refused here.
        f.closeAfterFrames = p.value(closeAfter).toInt(&ok);
        if (!ok || f.closeAfterFrames < 0)
            return usageError(QStringLiteral("--close-after takes a number of frames"));
    }

    SimService service(o);
    service.setFaults(f);
    // start() failing ends the program with status 1 and the service's own explanation on stderr.
    if (!service.start()) {
        say(stderr, QStringLiteral("mirelo-termsim: ") + service.errorString());
        return 1;
    }
    // The ready lines are printed only after start() succeeds, and the host and port are read back
    // from the service rather than from the parsed options.
    if (o.tcp)
        say(stdout,
            QStringLiteral("listening on %1:%2").arg(service.tcpHost()).arg(service.tcpPort()));
    if (o.serialPty)
        say(stdout, QStringLiteral("serial on %1").arg(service.ptyPath()));
    // The event loop runs until the application quits, and its return value becomes the exit
    // status.
    return app.exec();
}
