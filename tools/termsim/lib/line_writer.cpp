/*
 * Delivers queued pieces through the sink, one at a time, from pump. A single-shot timer calls
 * pump again after a piece's pause, after a pacing tick, or after a short write. With pacing on,
 * dueBytes works out how many bytes the line could have carried since the current burst began; at
 * 960 bytes/s and 50 ms that is 48. pump writes only up to that amount plus one.
 */
#include "termsim/lib/line_writer.h"

namespace mirelo::termsim {

namespace {
constexpr int kPaceTickMs = 2;
constexpr int kFullLineRetryMs = 5;
} // namespace

LineWriter::LineWriter(Sink sink, QObject* parent) : QObject(parent), m_sink(std::move(sink)) {
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LineWriter::pump);
}

void LineWriter::enqueue(const std::vector<OutputPiece>& pieces, std::function<void()> then) {
    for (const auto& p : pieces)
        m_queue.push_back({p.pauseBeforeMs, p.bytes, 0, false, {}});
    // The callback rides on the last piece. With no pieces, an empty item carries it, so it still
    // runs in queue order.
    if (then) {
        if (pieces.empty())
            m_queue.push_back({0, {}, 0, false, std::move(then)});
        else
            m_queue.back().then = std::move(then);
    }
    // While the timer runs, a pending pause or retry will call pump itself, and calling it now
    // would skip that wait.
    if (!m_timer.isActive())
        pump();
}

qint64 LineWriter::dueBytes() const {
    return m_paceClock.isValid() ? m_paceClock.nsecsElapsed() * m_bytesPerSecond / 1000000000 : 0;
}

void LineWriter::startBurstIfIdle() {
    // Only when the line has sent everything: a new burst starts now, its first byte at once.
    if (!m_paceClock.isValid() || dueBytes() >= m_paceSent) {
        m_paceClock.start();
        m_paceSent = 0;
    }
}

void LineWriter::pump() {
    while (!m_queue.empty()) {
        Item& item = m_queue.front();
        // The paused flag stops the same item from waiting again when the timer brings pump back
        // to it.
        if (!item.paused && item.pauseMs > 0) {
            item.paused = true;
            m_timer.start(item.pauseMs);
            return;
        }
        item.paused = true;
        if (m_bytesPerSecond > 0 && item.written == 0)
            startBurstIfIdle();
        while (item.written < item.bytes.size()) {
            qint64 chunk = item.bytes.size() - item.written;
            if (m_bytesPerSecond > 0)
                chunk = std::min(chunk, dueBytes() + 1 - m_paceSent);
            if (chunk <= 0) {
                m_timer.start(kPaceTickMs);
                return;
            }
            const qint64 n = m_sink(item.bytes.constData() + item.written, chunk);
            if (n < 0) {
                // The line is gone: nothing queued can be delivered any more.
                m_queue.clear();
                return;
            }
            if (m_bytesPerSecond > 0)
                m_paceSent += n;
            item.written += n;
            // A short write means the line is full; the rest of the item is retried from written
            // onward.
            if (n < chunk) {
                m_timer.start(m_bytesPerSecond > 0 ? kPaceTickMs : kFullLineRetryMs);
                return;
            }
        }
        // The callback is taken out before pop_front, because the pop destroys the item that item
        // refers to.
        auto then = std::move(item.then);
        m_queue.pop_front();
        if (then)
            then();
    }
}

} // namespace mirelo::termsim
