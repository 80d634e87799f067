#include "ui/speech_announcer.h"

#include <QMetaObject>
#include <QTextToSpeech>

namespace mirelo::ui {

QtSpeechAnnouncer::QtSpeechAnnouncer(QObject* parent) : QObject(parent) {
    if (QTextToSpeech::availableEngines().isEmpty())
        return;
    m_tts = new QTextToSpeech(this);
    if (m_tts->state() == QTextToSpeech::Error) {
        delete m_tts;
        m_tts = nullptr;
        return;
    }
    connect(m_tts, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State s) {
        if (s == QTextToSpeech::Ready)
            speakNext();
        else if (s == QTextToSpeech::Error)
            m_waiting.clear(); // an engine that failed says nothing more of this queue
    });
}

QtSpeechAnnouncer::~QtSpeechAnnouncer() {
    m_waiting.clear();
    if (m_tts)
        m_tts->stop();
}

void QtSpeechAnnouncer::speak(const QString& text) {
    if (!m_tts)
        return;
    m_waiting << text;
    // The engine drops what it is saying when given a new text; wait for it instead.
    if (m_tts->state() == QTextToSpeech::Ready)
        speakNext();
}

void QtSpeechAnnouncer::speakNext() {
    if (m_tts && !m_waiting.isEmpty())
        m_tts->say(m_waiting.takeFirst());
}

TVoiceThread::TVoiceThread(ops::AnnouncementSlot& slot, ops::Announcer* announcer, QObject* parent)
    : QThread(parent), m_slot(slot), m_external(announcer), m_waker(std::make_unique<QObject>()) {
    setObjectName(QStringLiteral("TVoiceThread"));
    m_waker->moveToThread(this);
    // Replacing the text wakes the speech thread at once; what it finds then is the latest.
    QObject* waker = m_waker.get();
    m_slot.setNotifier([this, waker] {
        QMetaObject::invokeMethod(
            waker, [this] { takePending(); }, Qt::QueuedConnection);
    });
}

TVoiceThread::~TVoiceThread() {
    stop();
}

void TVoiceThread::stop() {
    m_slot.setNotifier({});
    quit();
    wait();
}

void TVoiceThread::run() {
    std::unique_ptr<QtSpeechAnnouncer> own;
    m_announcer = m_external;
    if (!m_announcer) {
        own = std::make_unique<QtSpeechAnnouncer>();
        m_announcer = own.get();
    }
    takePending(); // a text placed before the thread was up
    exec();
    m_announcer = nullptr;
}

void TVoiceThread::takePending() {
    if (m_announcer)
        ops::announcePending(m_slot, *m_announcer);
}

} // namespace mirelo::ui
