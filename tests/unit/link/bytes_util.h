#pragma once
#include <QByteArray>
#include <cstdint>
#include <span>

namespace mirelo::link::testing {

inline QByteArray hex(const char* s) {
    return QByteArray::fromHex(QByteArray(s).replace(' ', ""));
}

inline std::span<const std::uint8_t> bytes(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}

// The model query to terminal 20000 and its plain accepted reply.
inline QByteArray modelQuery() {
    return hex("A5 00 00 4E 20 48 00 00 82 79");
}
inline QByteArray modelReply() {
    return hex("A5 00 00 4E 20 C8 00 00 00 0D 8A");
}

} // namespace mirelo::link::testing
