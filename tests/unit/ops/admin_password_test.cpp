#include "ops/admin_password.h"
#include "store/profile_file.h"
#include "support/test_support.h"

#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace mirelo;

namespace {

// Stored forms worked out by hand from the key arithmetic: what existing settings files hold.
TEST(AdminPassword, KnownStoredForms) {
    struct Case {
        QByteArray plain;
        const char* stored;
    };
    for (const Case& c : {Case{"", ""}, Case{"admin", "IGFPILAPGJ"}, Case{"123456", "FEFCCGDLFGCU"},
                          Case{QByteArray("\xff\x00", 2), "CUFQ"}}) {
        EXPECT_EQ(ops::ScramblePassword(c.plain, ops::kAdminPasswordKey), QLatin1String(c.stored));
        EXPECT_EQ(ops::UnscramblePassword(QLatin1String(c.stored), ops::kAdminPasswordKey),
                  c.plain);
    }
    // The text form goes through the system code page (UTF-8 here) both ways.
    EXPECT_EQ(ops::encodeAdminPassword(QStringLiteral("admin")), "IGFPILAPGJ");
    EXPECT_EQ(ops::decodeAdminPassword(QStringLiteral("EMBF")), QStringLiteral("Ä"));
    EXPECT_EQ(ops::decodeAdminPassword(QString()), QString());
}

// Any bytes under any key come back; the stored form is two letters per byte, the first A to J.
TEST(AdminPassword, RoundTripsForAnyBytesAndKey) {
    QRandomGenerator rng(16);
    const QRegularExpression pairs(QStringLiteral("^([A-J][A-Z])*$"));
    for (int i = 0; i < 500; ++i) {
        QByteArray plain(int(rng.bounded(40)), Qt::Uninitialized);
        for (char& b : plain)
            b = char(rng.bounded(256));
        const auto key = std::uint16_t(rng.bounded(65536));
        const QString s = ops::ScramblePassword(plain, key);
        ASSERT_EQ(s.size(), plain.size() * 2);
        ASSERT_TRUE(pairs.match(s).hasMatch()) << s.toStdString();
        ASSERT_EQ(ops::UnscramblePassword(s, key), plain);
    }
}

// Each scrambled byte feeds the key of the next: a changed last pair touches only the last
// byte, a changed first pair touches every byte after it too.
TEST(AdminPassword, ALetterChangesItsByteAndTheKeyAfterIt) {
    const QString s = ops::ScramblePassword("secret", ops::kAdminPasswordKey);
    const QByteArray plain = ops::UnscramblePassword(s, ops::kAdminPasswordKey);

    QString lastChanged = s;
    lastChanged[s.size() - 1] = s.back() == u'A' ? u'B' : u'A';
    const QByteArray a = ops::UnscramblePassword(lastChanged, ops::kAdminPasswordKey);
    EXPECT_EQ(a.left(5), plain.left(5));
    EXPECT_NE(a.at(5), plain.at(5));

    QString firstChanged = s;
    firstChanged[1] = s.at(1) == u'A' ? u'B' : u'A';
    const QByteArray b = ops::UnscramblePassword(firstChanged, ops::kAdminPasswordKey);
    ASSERT_EQ(b.size(), plain.size());
    for (int i = 0; i < plain.size(); ++i)
        EXPECT_NE(b.at(i), plain.at(i)) << "byte " << i;
}

// A hand-edited file: letters outside A to Z wrap modulo 256, a lone last letter is ignored.
TEST(AdminPassword, OddStoredFormsUnscrambleWithoutError) {
    EXPECT_EQ(ops::UnscramblePassword(QStringLiteral("ab01"), ops::kAdminPasswordKey),
              QByteArray("\xd6\xf3"));
    EXPECT_EQ(ops::UnscramblePassword(QStringLiteral("IGFPILAPGJQ"), ops::kAdminPasswordKey),
              QByteArray("admin"));
    EXPECT_EQ(ops::UnscramblePassword(QStringLiteral("I"), ops::kAdminPasswordKey), QByteArray());
}

// Storing writes the scrambled form; an empty password writes an empty value. Outside Windows a
// settings file made for it is private to its owner.
TEST(AdminPassword, StoreWritesTheScrambledFormOrNothing) {
    const QString dir = mirelo::testing::makeTempDir();
    store::ProfileFile f(dir + QStringLiteral("DOZurov.dat"));
    ASSERT_TRUE(ops::storeAdminPassword(dir, QStringLiteral("admin")));
    EXPECT_EQ(f.readString("SYSCONTROL", "AdminPwd", "<missing>"), "IGFPILAPGJ");
#ifndef Q_OS_WIN
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther;
    EXPECT_FALSE(QFile::permissions(f.path()) & others);
    // A file that was readable by all before stops being so once it holds a password.
    ASSERT_TRUE(QFile::setPermissions(f.path(), QFile::permissions(f.path()) | others));
    ASSERT_TRUE(ops::storeAdminPassword(dir, QStringLiteral("admin")));
    EXPECT_FALSE(QFile::permissions(f.path()) & others);
#endif
    ASSERT_TRUE(ops::storeAdminPassword(dir, QString()));
    EXPECT_EQ(f.readString("SYSCONTROL", "AdminPwd", "<missing>"), "");
}

} // namespace
