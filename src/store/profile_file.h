#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace mirelo::store {

// An INI file read and written key by key with the Windows profile rules: a missing file,
// section or key gives the default; section and key names compare without regard to case;
// values are trimmed (and lose one pair of enclosing quotes) and are cut at 511 characters; an
// integer value that is not a whole decimal number gives the default; writing changes only the
// one key and keeps every other line of the file byte for byte.
//
// Encoding: a file that starts with a UTF-16LE byte-order mark is read and written as UTF-16LE
// (language files); one with a UTF-8 mark as UTF-8; any other file is "narrow". Narrow files are
// in `codePage`: 0 is the system code page (UTF-8 outside Windows). With a code page other than
// UTF-8, a narrow file whose bytes are valid UTF-8 is still taken as UTF-8, so files saved by a
// UTF-8 editor keep working. Narrow files stay narrow when written.
class ProfileFile {
public:
    explicit ProfileFile(QString path, int codePage = 0);

    QString path() const { return m_path; }
    int codePage() const { return m_codePage; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    int readInt(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Creates the file, the section or the key as needed; lines written end CR LF. Line breaks
    // inside a value are written as blanks (a value is one line). Returns false when the file
    // cannot be written or the section or key name cannot be stored (empty, or holding a line
    // break, "]" in a section, "=" in a key).
    bool writeString(const QString& section, const QString& key, const QString& value);
    // Several keys of one section in one rewrite of the file, in the order given; nothing is
    // written when a name cannot be stored.
    bool writeStrings(const QString& section, const QList<QPair<QString, QString>>& keyValues);
    bool writeInt(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    // Names in file order, each once (first spelling wins).
    QStringList sections() const;
    QStringList keys(const QString& section) const;

    // The longest value a read returns, in UTF-16 characters.
    static constexpr int kMaxValue = 511;

    // Parses the way the settings' integers are read: optional blanks and sign, then decimal
    // digits and nothing else. Anything else (no digits, trailing text, hexadecimal, a number
    // outside the int range) gives `def`.
    static int parseInt(const QString& text, int def);

private:
    QString m_path;
    int m_codePage;
};

} // namespace mirelo::store
