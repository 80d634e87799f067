#include "link/trace_log.h"

#include "core/clock.h"

#include <QDir>
#include <QFile>

namespace mirelo::link {

namespace {

void appendHexBytes(QByteArray& line, const QByteArray& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    line.reserve(line.size() + bytes.size() * 3 + 2);
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        line.append(' ');
        line.append(kDigits[b >> 4]);
        line.append(kDigits[b & 0x0F]);
    }
}

} // namespace

TraceLog::TraceLog(QString logDir) : m_dir(std::move(logDir)) {}

QByteArray TraceLog::sentLine(const QByteArray& frame, const QString& hhmmss) {
    // The time is followed by a space of its own before the " XX" bytes: two spaces in all.
    QByteArray line = hhmmss.toLatin1() + ' ';
    appendHexBytes(line, frame);
    line.append("\r\n");
    return line;
}

QByteArray TraceLog::replyLine(const QByteArray& reply) {
    QByteArray line;
    appendHexBytes(line, reply);
    line.append("\r\n");
    return line;
}

QString TraceLog::fileFor(const QDate& day) const {
    return QDir(m_dir).filePath(day.toString(QStringLiteral("yyyy-MM-dd")) +
                                QStringLiteral(".txt"));
}

QString TraceLog::fileForToday() const {
    return fileFor(mirelo::clock().now().date());
}

void TraceLog::frameSent(const QByteArray& frame) {
    // One reading of the clock for both the time on the line and the file it goes to, so a
    // line written at midnight never lands in the wrong day's file.
    const QDateTime now = mirelo::clock().now();
    appendLine(sentLine(frame, now.toString(QStringLiteral("HH:mm:ss"))), now.date());
}

void TraceLog::replyReceived(const QByteArray& reply) {
    appendLine(replyLine(reply));
}

void TraceLog::appendLine(const QByteArray& line) {
    appendLine(line, mirelo::clock().now().date());
}

void TraceLog::appendLine(const QByteArray& line, const QDate& day) {
    // The trace is a diagnostic aid: a full disk or a read-only folder must not stop the
    // conversation with the terminal, so failures here are dropped.
    if (!QDir(m_dir).exists())
        QDir().mkpath(m_dir);
    QFile f(fileFor(day));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    f.write(line);
    f.flush();
    f.close();
}

} // namespace mirelo::link
