// The speech thread: takes the pending announcement and hands it to its engine on its own
// thread; with the system's engine (or none) it starts and stops cleanly.
#include "ops/announcement.h"
#include "ui/speech_announcer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

class ThreadCheckingAnnouncer : public ops::SilentAnnouncer {
public:
    void speak(const QString& text) override {
        onOtherThread = QThread::currentThread() != qApp->thread();
        ops::SilentAnnouncer::speak(text);
    }
    std::atomic<bool> onOtherThread{false};
};

bool waitFor(const std::function<bool()>& done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 5000)
        QThread::msleep(2);
    return done();
}

TEST(SpeechThread, SpeaksPendingTextsOnItsOwnThreadUntilStopped) {
    ops::AnnouncementSlot slot;
    ThreadCheckingAnnouncer voice;
    slot.replace("Sales Ann"); // placed before the thread runs
    ui::TVoiceThread thread(slot, &voice);
    thread.start();
    ASSERT_TRUE(waitFor([&] { return voice.said().size() == 1; }));
    EXPECT_TRUE(voice.onOtherThread);
    EXPECT_TRUE(slot.empty());

    slot.replace("Stores Bob");
    ASSERT_TRUE(waitFor([&] { return voice.said().size() == 2; }));
    thread.stop();
    slot.replace("Sales Cy"); // after the stop: never spoken
    QThread::msleep(50);
    EXPECT_EQ(voice.said(), (QStringList{"Sales Ann", "Stores Bob"}));
    EXPECT_FALSE(slot.empty());
}

TEST(SpeechThread, TheSystemEngineOrNoneStartsAndStopsQuietly) {
    ops::AnnouncementSlot slot;
    ui::TVoiceThread thread(slot);
    thread.start();
    slot.replace("Sales Ann");
    QThread::msleep(100);
    thread.stop();
    EXPECT_FALSE(thread.isRunning());
}

} // namespace
