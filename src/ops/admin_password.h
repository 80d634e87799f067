#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace mirelo::ops {

// The administrator password is kept in DOZurov.dat (SYSCONTROL/AdminPwd) in a scrambled letter
// form: each byte is XORed with the high byte of a 16-bit key that the scrambled byte then
// advances, and written as two capital letters. Files written by the earlier program keep
// working, so the arithmetic is fixed.
constexpr std::uint16_t kAdminPasswordKey = 0xB7E5;

// Two letters per byte of `plain`: "A" + c / 26 ("A" to "J"), then "A" + c % 26.
QString ScramblePassword(const QByteArray& plain, std::uint16_t key);
// The bytes back from the letters taken in pairs; a single letter at the end is ignored, and a
// pair outside "A" to "Z" still gives a byte (modulo 256), never an error.
QByteArray UnscramblePassword(const QString& scrambled, std::uint16_t key);

// The password as text, in the system code page (as the settings file is read), to and from
// the stored form with the start key.
QString decodeAdminPassword(const QString& stored);
QString encodeAdminPassword(const QString& password);

// Writes the scrambled form of `password` to SYSCONTROL/AdminPwd of DOZurov.dat in `appDir`; an
// empty password writes an empty value, which removes the login from the next start. False when
// the file cannot be written.
bool storeAdminPassword(const QString& appDir, const QString& password);

} // namespace mirelo::ops
