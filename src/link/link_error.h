#pragma once
#include <QByteArray>

namespace mirelo::link {

// Why an exchange brought no usable reply. Every failed exchange reports exactly one.
enum class LinkError {
    None,        // a complete, checksummed reply that is not a notice
    Timeout,     // no reply began (its reply code never arrived) within the time limit
    Truncated,   // a reply began, then stopped before its end (silence or a lost line)
    BadChecksum, // a whole reply whose checksum is wrong
    Notice,      // a 0xDF notice frame where the reply should be (USB: one buffer, one frame;
                 // on TCP and RS-485 a notice is skipped and reading goes on)
    TooLong,     // bytes past the end of the reply, or a declared length past the 600-byte buffer
    Closed,      // no open connection, or it closed before a reply began
    WriteFailed, // the frame was not sent (or not completely)
    Refused,     // a valid reply that is not the acceptance: another reply code, or a return
                 // code other than 0 (set where the reply is checked against the command)
};

// A short English text for developers' diagnostics; never shown to the operator.
const char* errorText(LinkError e);

// Whether the terminal answered but the reply was spoiled on its way: asking again may bring
// it whole. Silence, a lost connection, an unsent frame and a refusal are not.
bool replySpoiled(LinkError e);

// What one exchange brought back.
struct ExchangeResult {
    LinkError error = LinkError::None;
    // The valid reply. After a failure, a transport leaves here the bytes it had collected
    // (for diagnostics only); the link hands back an empty array.
    QByteArray reply;

    bool ok() const { return error == LinkError::None; }
};

} // namespace mirelo::link
