#pragma once
#include "store/lang_text.h"

#include <QString>

namespace mirelo::personnel {

// A text of section Message with its built-in default.
inline QString messageText(const char* key, const char* def) {
    return store::ReadLangText(QStringLiteral("Message"), QString::fromLatin1(key),
                               QString::fromUtf8(def));
}

} // namespace mirelo::personnel
