#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

HandlerRegistry defaultHandlers() {
    HandlerRegistry r;
    addControlHandlers(r);
    addRecordHandlers(r);
    addParamHandlers(r);
    addBellHandlers(r);
    addUserHandlers(r);
    addMessageHandlers(r);
    // Last: it answers 0x30 only when no other family does.
    addNetworkHandlers(r);
    return r;
}

} // namespace mirelo::termsim
