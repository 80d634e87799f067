#pragma once
// A scripted terminal behind the link's transport factory, for command and runner tests.
#include "link/frame.h"
#include "link/link.h"

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

namespace mirelo::testing {

struct FakeTerminal {
    bool openOk = true;
    int opens = 0;
    int closes = 0;
    QVector<int> openedKinds; // LinkKind of every open
    QVector<QByteArray> sent; // every frame handed to the transport
    // Data of the accepted reply per command code; a command not listed gets no data.
    QMap<quint8, QByteArray> data;
    // Return code per command code (default 0).
    QMap<quint8, quint8> returnCodes;
    // Reply code override per command code (default command + 0x80).
    QMap<quint8, quint8> replyCodes;
    // Commands that get no reply at all (the exchange fails with Timeout).
    QVector<quint8> silent;

    std::optional<QByteArray> answer(const QByteArray& frame) const {
        const auto cmd = static_cast<quint8>(frame.at(5));
        if (silent.contains(cmd))
            return std::nullopt;
        const quint8 code = replyCodes.value(cmd, static_cast<quint8>(cmd + 0x80));
        return link::buildReply(link::TerminalId{0x00, 0x00, 0x4E, 0x20}, code,
                                returnCodes.value(cmd, 0), data.value(cmd));
    }
};

class FakeTransport : public link::Transport {
public:
    explicit FakeTransport(std::shared_ptr<FakeTerminal> t) : m_t(std::move(t)) {}
    bool open(const link::TMachineInfo& machine, const link::LinkSettings&) override {
        ++m_t->opens;
        m_t->openedKinds.append(machine.LinkKind);
        return m_t->openOk;
    }
    link::ExchangeResult exchange(const QByteArray& frame, const link::LinkSettings&) override {
        m_t->sent.append(frame);
        const auto a = m_t->answer(frame);
        if (!a)
            return {link::LinkError::Timeout, {}};
        return {link::LinkError::None, *a};
    }
    void close() override { ++m_t->closes; }

private:
    std::shared_ptr<FakeTerminal> m_t;
};

inline link::TransportFactory fakeFactory(const std::shared_ptr<FakeTerminal>& t) {
    return [t](int) { return std::make_unique<FakeTransport>(t); };
}

inline QByteArray hexBytes(const char* hex) {
    return QByteArray::fromHex(QByteArray(hex));
}

} // namespace mirelo::testing
