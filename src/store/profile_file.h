#pragma once
#include <QString>

namespace mirelo::store {

// An INI file read and written key by key with the Windows profile rules: a missing file,
// section or key gives the default; values are trimmed and cut at 511 characters; an integer
// that does not parse gives the default; writing changes only the one key and keeps every
// other line of the file. Narrow files (DOZurov.dat, MachineInfo.dat) are read and written in
// the system code page; a file that starts with a UTF-16LE byte-order mark is read as UTF-16LE.
class ProfileFile {
public:
    explicit ProfileFile(QString path);

    QString path() const { return m_path; }

    QString readString(const QString& section, const QString& key, const QString& def = {}) const;
    int readInt(const QString& section, const QString& key, int def) const;
    bool readBool(const QString& section, const QString& key, bool def) const;

    // Creates the file, the section or the key as needed; lines end CR LF.
    bool writeString(const QString& section, const QString& key, const QString& value);
    bool writeInt(const QString& section, const QString& key, int value);
    bool writeBool(const QString& section, const QString& key, bool value);

    QStringList sections() const;
    QStringList keys(const QString& section) const;

private:
    QString m_path;
};

} // namespace mirelo::store
