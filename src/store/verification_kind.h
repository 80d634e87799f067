#pragma once
#include <QString>

namespace mirelo::store {

// How a punch was verified, from its AttFlag bits (1 finger 1, 2 finger 2, 4 password, 8 card,
// and the combinations 5, 6, 9, 10, 12), in the current language; empty for any other value.
QString verificationKindText(int attFlag);

} // namespace mirelo::store
