#pragma once
#include "store/lang_text.h"

#include <QString>

namespace mirelo::personnel {

using store::messageText;

} // namespace mirelo::personnel
