#include "termsim/lib/command_handler.h"

namespace mirelo::termsim {

HandlerRegistry defaultHandlers() {
    HandlerRegistry r;
    addControlHandlers(r);
    addRecordHandlers(r);
    addUserHandlers(r);
    return r;
}

} // namespace mirelo::termsim
