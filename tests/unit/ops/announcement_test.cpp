/*
 * Checks the single announcement slot. Each replace overwrites any text not yet taken and calls
 * the notifier. announcePending speaks and empties the slot, and returns false when nothing is
 * waiting. The second test has one thread replace 20000 texts while another takes them, then
 * checks that every taken text is whole and that the last one arrives.
 */
#include "ops/announcement.h"

#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

TEST(Announcement, OneSlotWhereTheLatestTextWins) {
    ops::AnnouncementSlot slot;
    ops::SilentAnnouncer voice;
    int notified = 0;
    slot.setNotifier([&] { ++notified; });

    EXPECT_FALSE(ops::announcePending(slot, voice));
    slot.replace(ops::announcementText("Sales", "Ann"));
    slot.replace(ops::announcementText("Stores", "Bob")); // before the first was taken
    EXPECT_EQ(notified, 2);
    EXPECT_TRUE(ops::announcePending(slot, voice));
    EXPECT_FALSE(ops::announcePending(slot, voice)); // taking empties it
    slot.replace("Sales Cy");
    slot.clear(); // start-up empties it
    EXPECT_FALSE(ops::announcePending(slot, voice));
    EXPECT_EQ(voice.said(), QStringList{"Stores Bob"});
}

// Replacing and taking from two threads never tears a text or loses the last one.
TEST(Announcement, ReplaceAndTakeFromTwoThreads) {
    ops::AnnouncementSlot slot;
    std::atomic<bool> done{false};
    QStringList taken;
    QThread* reader = QThread::create([&] {
        for (;;) {
            // The done flag is read before the take, so one more take still happens after the
            // writer's last replace and cannot miss it.
            const bool last = done.load();
            const QString t = slot.take();
            if (!t.isEmpty())
                taken << t;
            if (last)
                break;
        }
    });
    reader->start();
    for (int i = 0; i < 20000; ++i)
        slot.replace(QString("Dept%1 Name%1").arg(i));
    done.store(true);
    reader->wait();
    delete reader;
    ASSERT_FALSE(taken.isEmpty());
    EXPECT_EQ(taken.last(), "Dept19999 Name19999");
    for (const QString& t : taken) {
        const QString n = t.section(' ', 0, 0).mid(4);
        // Dept and Name carry the same number, so a text mixed from two replaces would fail this
        // check.
        ASSERT_EQ(t, QString("Dept%1 Name%1").arg(n));
    }
}

} // namespace
