#pragma once
#include <QByteArray>
#include <QDate>
#include <QString>

namespace mirelo::link {

// Daily communication trace "<AppDir>Log/yyyy-mm-dd.txt": "HH:mm:ss " + " XX" per byte + CR LF
// for a frame sent, " XX" per byte + CR LF for a valid reply. Opened, appended, closed per line.
// The day is that of the process clock when the line is written. A line that cannot be written
// is dropped: the trace never fails an exchange.
class TraceLog {
public:
    explicit TraceLog(QString logDir);
    virtual ~TraceLog() = default;

    virtual void frameSent(const QByteArray& frame);
    virtual void replyReceived(const QByteArray& reply);

    static QByteArray sentLine(const QByteArray& frame, const QString& hhmmss);
    static QByteArray replyLine(const QByteArray& reply);
    QString fileForToday() const;
    QString fileFor(const QDate& day) const;

protected:
    void appendLine(const QByteArray& line);
    void appendLine(const QByteArray& line, const QDate& day);

private:
    QString m_dir;
};

} // namespace mirelo::link
