/*
 * Builds the full handler registry by letting each command family add its handlers in turn.
 */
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
    addNetworkHandlers(r);
    return r;
}

} // namespace mirelo::termsim
