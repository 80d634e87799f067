#pragma once
#include <QMutex>
#include <QString>
#include <QStringList>
#include <functional>

namespace mirelo::ops {

// The pending announcement: one text shared by the window's thread, which replaces it for
// every punch announced during live monitoring, and the speech thread, which takes it. A single
// slot, not a queue: a newer punch overwrites a text not taken yet. The lock is held only for
// the copy.
class AnnouncementSlot {
public:
    // Replaces the pending text, then calls the notifier (outside the lock).
    void replace(const QString& text);
    // The pending text, leaving the slot empty.
    QString take();
    void clear();
    bool empty() const;

    // Called after every replace, on the replacing thread: the speech thread wakes itself with
    // it. Empty to call nothing.
    void setNotifier(std::function<void()> notifier);

private:
    mutable QMutex m_mutex;
    QString m_text;
    std::function<void()> m_notifier;
};

// The process-wide slot.
AnnouncementSlot& pendingAnnouncement();

// What is announced for a punch: the department name, a space and the employee's name.
QString announcementText(const QString& deptName, const QString& name);

// A speech engine: speaks a text asynchronously; texts handed over while one is being spoken
// are spoken after it.
class Announcer {
public:
    virtual ~Announcer() = default;
    virtual void speak(const QString& text) = 0;
};

// Says nothing and keeps what it was given; safe to read from another thread.
class SilentAnnouncer : public Announcer {
public:
    void speak(const QString& text) override;
    QStringList said() const;

private:
    mutable QMutex m_mutex;
    QStringList m_said;
};

// One look at the slot: hands a pending text to `announcer`. True when there was one.
bool announcePending(AnnouncementSlot& slot, Announcer& announcer);

} // namespace mirelo::ops
