/*
 * Maps each LinkError to a developer text and separates the errors where the terminal's reply was
 * damaged on its way from all the others.
 */
#include "link/link_error.h"

namespace mirelo::link {

const char* errorText(LinkError e) {
    switch (e) {
    case LinkError::None:
        return "no error";
    case LinkError::Timeout:
        return "no reply within the time limit";
    case LinkError::Truncated:
        return "reply stopped before its end";
    case LinkError::BadChecksum:
        return "reply checksum wrong";
    case LinkError::Notice:
        return "0xDF notice frame instead of the reply";
    case LinkError::TooLong:
        return "reply longer than its length or the 600-byte buffer";
    case LinkError::Closed:
        return "connection closed";
    case LinkError::WriteFailed:
        return "frame not sent";
    case LinkError::Refused:
        return "command refused (reply code or return code)";
    }
    // Reached only for a value outside the named enumerators.
    return "unknown link error";
}

bool replySpoiled(LinkError e) {
    switch (e) {
    case LinkError::Truncated:
    case LinkError::BadChecksum:
    case LinkError::Notice:
    case LinkError::TooLong:
        // Four of the nine codes count as spoiled: a reply was there but not usable as it arrived.
        return true;
    case LinkError::None:
    case LinkError::Timeout:
    case LinkError::Closed:
    case LinkError::WriteFailed:
    case LinkError::Refused:
        break;
    }
    return false;
}

} // namespace mirelo::link
