#pragma once
// Puts reply pieces on a line in order: honours each piece's pause, optionally paces the bytes
// to a serial bit rate, and retries when the line is full. Never blocks the thread.
#include "termsim/lib/faults.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <deque>
#include <functional>

namespace mirelo::termsim {

// 9600 bit/s with start and stop bits: 10 bits per byte.
constexpr int kSerialBytesPerSecond = 960;

class LineWriter : public QObject {
    Q_OBJECT
public:
    // Writes up to n bytes; returns how many were taken (0 when the line is full), -1 when the
    // line is gone.
    using Sink = std::function<qint64(const char* data, qint64 n)>;

    explicit LineWriter(Sink sink, QObject* parent = nullptr);

    void setPacing(int bytesPerSecond) { m_bytesPerSecond = bytesPerSecond; } // 0: no pacing
    // Queues pieces; `then` runs once the last of them is written (also when there are none).
    void enqueue(const std::vector<OutputPiece>& pieces, std::function<void()> then = {});

private:
    struct Item {
        int pauseMs = 0;
        QByteArray bytes;
        qsizetype written = 0;
        bool paused = false;
        std::function<void()> then;
    };

    void pump();
    qint64 dueBytes() const;
    void startBurstIfIdle();

    Sink m_sink;
    std::deque<Item> m_queue;
    QTimer m_timer;
    int m_bytesPerSecond = 0;
    QElapsedTimer m_paceClock;
    qint64 m_paceSent = 0;
};

} // namespace mirelo::termsim
