#pragma once
#include "ops/announcement.h"

#include <QObject>
#include <QStringList>
#include <QThread>
#include <memory>

class QTextToSpeech;

namespace mirelo::ui {

// Speaks through the system's text-to-speech engine with its default voice. Texts given while
// one is being spoken follow it in turn. Without an engine (none installed, or it failed to
// start) it stays silent.
class QtSpeechAnnouncer : public QObject, public ops::Announcer {
    Q_OBJECT
public:
    explicit QtSpeechAnnouncer(QObject* parent = nullptr);
    ~QtSpeechAnnouncer() override;

    void speak(const QString& text) override;
    bool available() const { return m_tts != nullptr; }

private:
    void speakNext();

    QTextToSpeech* m_tts = nullptr;
    QStringList m_waiting;
};

// The speech thread: from start until stop it takes the pending announcement whenever one is
// placed in the slot and hands it to the announcer. All speech happens on this thread; the
// window's thread only places texts.
class TVoiceThread : public QThread {
    Q_OBJECT
public:
    // `announcer`: used on the speech thread and not owned; null for a QtSpeechAnnouncer made
    // on that thread.
    explicit TVoiceThread(ops::AnnouncementSlot& slot = ops::pendingAnnouncement(),
                          ops::Announcer* announcer = nullptr, QObject* parent = nullptr);
    // Stops the thread.
    ~TVoiceThread() override;

    // Ends the loop; nothing more is spoken. Call on the thread that started it.
    void stop();

protected:
    void run() override;

private:
    void takePending();

    ops::AnnouncementSlot& m_slot;
    ops::Announcer* m_external = nullptr;
    ops::Announcer* m_announcer = nullptr; // set on the speech thread while it runs
    std::unique_ptr<QObject> m_waker;      // lives on the speech thread
};

} // namespace mirelo::ui
