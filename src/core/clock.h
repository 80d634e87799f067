#pragma once
#include <QDateTime>

namespace mirelo {

// Source of "now" for everything that stamps or schedules; tests install their own.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

// A clock that stays where it is set, for tests.
class ManualClock final : public Clock {
public:
    explicit ManualClock(QDateTime t = {}) : m_now(std::move(t)) {}
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(qint64 s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

// The process-wide clock: the system clock unless a test replaced it.
Clock& clock();
void setClock(Clock* c); // nullptr restores the system clock

} // namespace mirelo
