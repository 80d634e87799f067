// Arbitrary bytes through reply validation and the three ways replies are collected.
// Input layout: a sequence of [n][n bytes] chunks; the chunks go to the serial assembler one by
// one, their bytes in a row to the TCP assembler, and the whole input to the checks that take
// a buffer at once.
#include "link/frame.h"
#include "link/reply_assembler.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

using namespace mirelo::link;

namespace {

void require(bool ok) {
    if (!ok)
        std::abort();
}

std::span<const std::uint8_t> bytesOf(const QByteArray& a) {
    return {reinterpret_cast<const std::uint8_t*>(a.constData()),
            static_cast<std::size_t>(a.size())};
}

// A finished reply is exactly what validation calls valid.
void checkDone(const QByteArray& reply) {
    require(reply.size() >= 11 && reply.size() <= static_cast<qsizetype>(kFrameBufferSize));
    require(static_cast<std::uint8_t>(reply[0]) == kFrameStart);
    require(classifyReply(bytesOf(reply)) == ReplyVerdict::Valid);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> input(data, size);

    if (size > 0 && data[0] == kFrameStart)
        (void)classifyReply(input);

    std::array<std::uint8_t, kFrameBufferSize> usbBuffer{};
    std::copy_n(data, std::min(size, usbBuffer.size()), usbBuffer.begin());
    const QByteArray usb = usbReply(usbBuffer);
    if (!usb.isEmpty()) {
        require(replyChecksumOk(bytesOf(usb)));
        require(static_cast<std::uint8_t>(usb[5]) != kNoticeReplyCode);
    }

    std::vector<std::span<const std::uint8_t>> chunks;
    for (std::size_t i = 0; i < size;) {
        const std::size_t n = std::min<std::size_t>(data[i], size - i - 1);
        chunks.push_back(input.subspan(i + 1, n));
        i += n + 1;
    }

    SerialReplyAssembler serial;
    TcpReplyAssembler tcp;
    for (const auto chunk : chunks) {
        switch (serial.push(chunk)) {
        case Assembly::Done:
            checkDone(serial.reply());
            serial.reset();
            break;
        case Assembly::Failed:
            serial.reset();
            break;
        case Assembly::NeedMore:
            require(serial.heldCount() <= kFrameBufferSize);
            break;
        }
        for (const auto b : chunk) {
            switch (tcp.push(b)) {
            case Assembly::Done:
                checkDone(tcp.reply());
                tcp.reset();
                break;
            case Assembly::Failed:
                tcp.reset();
                break;
            case Assembly::NeedMore:
                require(tcp.heldCount() < kFrameBufferSize);
                break;
            }
        }
    }
    return 0;
}
