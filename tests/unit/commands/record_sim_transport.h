#pragma once
// The simulator's protocol core behind the link's transport factory: real terminal behaviour
// (record pointer, read modes) without sockets, with every frame kept and a hook to spoil
// replies or change the terminal between frames.
#include "link/frame.h"
#include "link/link.h"
#include "link/reply_assembler.h"
#include "termsim/lib/simulator.h"

#include <QByteArray>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace mirelo::testing {

struct SimTerminal {
    explicit SimTerminal(termsim::TerminalState s = {}) : sim(std::move(s)) {}

    termsim::Simulator sim;
    QVector<QByteArray> sent;
    // Called with the frame's index in `sent` and the terminal's reply; may change the reply.
    // An empty reply is silence (Timeout); a reply that is not a complete valid frame fails the
    // exchange with the error a transport gives those bytes (Truncated, BadChecksum, ...).
    std::function<void(int index, QByteArray& reply)> spoil;

    // Frames sent with this command code.
    QVector<QByteArray> framesOf(quint8 command) const {
        QVector<QByteArray> out;
        for (const auto& f : sent)
            if (static_cast<quint8>(f.at(5)) == command)
                out << f;
        return out;
    }
    // Data bytes of every frame, for comparing whole conversations.
    QVector<QByteArray> commandsSent() const {
        QVector<QByteArray> out;
        for (const auto& f : sent)
            out << f.mid(5, 1) + f.mid(8, f.size() - 10);
        return out;
    }
};

class SimTransport : public link::Transport {
public:
    explicit SimTransport(std::shared_ptr<SimTerminal> t) : m_t(std::move(t)) {}
    bool open(const link::TMachineInfo&, const link::LinkSettings&) override { return true; }
    link::ExchangeResult exchange(const QByteArray& frame, const link::LinkSettings&) override {
        const int index = static_cast<int>(m_t->sent.size());
        m_t->sent.append(frame);
        QByteArray answer = m_t->sim.handle(frame);
        if (m_t->spoil)
            m_t->spoil(index, answer);
        // What a transport makes of these bytes arriving and then silence.
        return {link::collectedError(answer, link::LinkError::Timeout), answer};
    }
    void close() override {}

private:
    std::shared_ptr<SimTerminal> m_t;
};

inline link::TransportFactory simFactory(const std::shared_ptr<SimTerminal>& t) {
    return [t](int) { return std::make_unique<SimTransport>(t); };
}

// A reply cut short after its reply code: a reply that began to arrive.
inline void cutShort(QByteArray& reply) {
    reply.truncate(7);
}

} // namespace mirelo::testing
