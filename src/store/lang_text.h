#pragma once
#include <QString>

namespace mirelo::store {

// Looks a text up in the current language file: the value of `key` in `section`, or `def` when
// there is no language file, section or key. Safe to call from any thread.
QString ReadLangText(const QString& section, const QString& key, const QString& def);

// One text of the language table (lang/texts.tsv): where the language file keeps it and the
// built-in text (UTF-8). The build generates one for each text of the table, named
// texts::<key> for section Message and texts::<section>::<key> otherwise ("store/texts.h").
struct TextKey {
    const char* section;
    const char* key;
    const char* def;
};

// The text in the current language, or its built-in text.
QString text(const TextKey& t);

} // namespace mirelo::store
