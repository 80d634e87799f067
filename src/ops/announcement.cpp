/*
 * Hands one pending announcement text from the window's thread to the speech thread through a
 * locked single slot, and announcePending speaks it. SilentAnnouncer records texts instead of
 * speaking them.
 */
#include "ops/announcement.h"

#include <QMutexLocker>

namespace mirelo::ops {

void AnnouncementSlot::replace(const QString& text) {
    std::function<void()> notify;
    {
        QMutexLocker lock(&m_mutex);
        m_text = text;
        // The notifier is copied under the lock and called after the lock is released, so a
        // notifier that itself calls take() or setNotifier() does not wait on a lock its own
        // thread holds.
        notify = m_notifier;
    }
    if (notify)
        notify();
}

QString AnnouncementSlot::take() {
    QMutexLocker lock(&m_mutex);
    QString t;
    // Swapping under the one lock means two callers never both get the same text.
    t.swap(m_text);
    return t;
}

void AnnouncementSlot::clear() {
    QMutexLocker lock(&m_mutex);
    m_text.clear();
}

bool AnnouncementSlot::empty() const {
    QMutexLocker lock(&m_mutex);
    return m_text.isEmpty();
}

void AnnouncementSlot::setNotifier(std::function<void()> notifier) {
    QMutexLocker lock(&m_mutex);
    m_notifier = std::move(notifier);
}

AnnouncementSlot& pendingAnnouncement() {
    static AnnouncementSlot slot;
    return slot;
}

QString announcementText(const QString& deptName, const QString& name) {
    return deptName + QLatin1Char(' ') + name;
}

void SilentAnnouncer::speak(const QString& text) {
    QMutexLocker lock(&m_mutex);
    m_said << text;
}

QStringList SilentAnnouncer::said() const {
    QMutexLocker lock(&m_mutex);
    return m_said;
}

bool announcePending(AnnouncementSlot& slot, Announcer& announcer) {
    const QString text = slot.take();
    // An empty text counts as nothing pending, so replacing the text with an empty string
    // announces nothing.
    if (text.isEmpty())
        return false;
    announcer.speak(text);
    return true;
}

} // namespace mirelo::ops
