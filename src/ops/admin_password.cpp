/*
 * Turns the administrator password into and out of its stored form of two letters per byte, and
 * writes that form to the settings file. Text goes through TextCodec::encode, then
 * ScramblePassword, then SettingsFile::writeAdminPwd. Reading it back runs UnscramblePassword,
 * then TextCodec::decode, both with kAdminPasswordKey.
 */
#include "ops/admin_password.h"

#include "store/settings_file.h"
#include "store/text_codec.h"

namespace mirelo::ops {

namespace {

std::uint16_t nextKey(std::uint16_t key, std::uint8_t c) {
    // The sum key + c wraps at 16 bits before the multiply, and the result is again kept to 16
    // bits.
    return std::uint16_t((unsigned(std::uint16_t(key + c)) * 47716u + 61087u) & 0xFFFFu);
}

} // namespace

QString ScramblePassword(const QByteArray& plain, std::uint16_t key) {
    QString out;
    out.reserve(plain.size() * 2);
    for (const char ch : plain) {
        const auto c = std::uint8_t(std::uint8_t(ch) ^ (key >> 8));
        // The key advances with the scrambled byte, not the plain one, so UnscramblePassword can
        // walk the same key sequence from the letters alone.
        key = nextKey(key, c);
        out += QChar(u'A' + c / 26);
        // For c = 255 the first letter is 255 / 26 = 9, which is "J", and the second is 255 % 26 =
        // 21, which is "V", giving "JV".
        out += QChar(u'A' + c % 26);
    }
    return out;
}

QByteArray UnscramblePassword(const QString& scrambled, std::uint16_t key) {
    QByteArray out;
    out.reserve(scrambled.size() / 2);
    for (qsizetype i = 0; i + 1 < scrambled.size(); i += 2) {
        const int first = scrambled.at(i).unicode() - u'A';
        const int second = scrambled.at(i + 1).unicode() - u'A';
        // Letters outside "A" to "Z" wrap like the byte arithmetic they were stored with.
        const auto c = std::uint8_t((26 * first + second) & 0xFF);
        out += char(c ^ std::uint8_t(key >> 8));
        key = nextKey(key, c);
    }
    return out;
}

QString decodeAdminPassword(const QString& stored) {
    return store::TextCodec::decode(UnscramblePassword(stored, kAdminPasswordKey), 0);
}

QString encodeAdminPassword(const QString& password) {
    return ScramblePassword(store::TextCodec::encode(password, 0), kAdminPasswordKey);
}

bool storeAdminPassword(const QString& appDir, const QString& password) {
    return store::SettingsFile(appDir).writeAdminPwd(encodeAdminPassword(password));
}

} // namespace mirelo::ops
