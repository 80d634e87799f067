#pragma once
#include <QString>

namespace mirelo::store {

// Looks a text up in the current language file: the value of `key` in `section`, or `def` when
// there is no language file, section or key. Safe to call from any thread.
QString ReadLangText(const QString& section, const QString& key, const QString& def);

// A text of section Message with its built-in default.
inline QString messageText(const char* key, const char* def) {
    return ReadLangText(QStringLiteral("Message"), QString::fromLatin1(key),
                        QString::fromUtf8(def));
}

} // namespace mirelo::store
