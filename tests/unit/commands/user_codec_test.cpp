/*
 * Checks the byte codecs for terminal user records against fixed hex values: the five-byte
 * employee number, the three-byte password with its digit count, the four-byte card, the ten-byte
 * name, the user-type byte and the batch result mask. The number, password and card encoders give
 * no value for text their field cannot hold. Round trips check that decoding gives back the text
 * that was encoded. encodeUserRecord joins the fields into the 30-byte record that
 * decodeUserRecord reads back from a given offset, and it reports a problem instead of bytes when
 * a field does not fit.
 */
#include "commands/user_codec.h"
#include "unit/commands/fake_transport.h"

#include <gtest/gtest.h>

using namespace mirelo::commands;
using mirelo::testing::hexBytes;

namespace {

// 12345678 is 0xBC614E, padded to five bytes most significant first; 1099511627775 is 2^40 - 1,
// the largest five-byte value, so 1099511627776 is refused.
TEST(UserWire, EmployeeNumberIsFiveBytesMostSignificantFirst) {
    EXPECT_EQ(encodeUserNumber(QStringLiteral("12345678")), hexBytes("0000BC614E"));
    EXPECT_EQ(encodeUserNumber(QStringLiteral("1099511627775")), hexBytes("FFFFFFFFFF"));
    EXPECT_EQ(decodeUserNumber(hexBytes("0000BC614E")), 12345678u);
    // Besides values that are too large, empty text, signs, letters, leading zeros and spaces are
    // refused.
    for (const char* bad : {"", "-1", "1099511627776", "12a", "0012", "1 2", "99999999999999"})
        EXPECT_FALSE(encodeUserNumber(QString::fromLatin1(bad))) << bad;
}

// The first nibble holds the digit count D and the low 20 bits hold the value, so leading zeros
// survive: "0123" is D = 4 with 123 = 0x7B, giving 40007B, and "0" gives 100000; 0xFFFFF = 1048575
// is the largest value, and F = 15 is the most digits.
TEST(UserWire, PasswordsKeepTheirDigitsAndLeadingZeros) {
    struct Case {
        const char* text;
        const char* wire;
    } cases[] = {
        {"0123", "40007B"},                                   // four digits, value 123
        {"", "FFFFFF"},                                       // no password
        {"1048575", "7FFFFF"}, {"000000000000001", "F00001"}, // fifteen digits
        {"0", "100000"},
    };
    for (const Case& c : cases) {
        const auto wire = encodePassword(QString::fromLatin1(c.text));
        ASSERT_TRUE(wire) << c.text;
        EXPECT_EQ(wire->toHex().toUpper(), QByteArray(c.wire)) << c.text;
        EXPECT_EQ(decodePassword(*wire), QString::fromLatin1(c.text)) << c.text;
    }
    // Reading: FF in the first byte alone means none; D = 0 gives empty; a value longer than
    // its digit count keeps its last digits.
    EXPECT_EQ(decodePassword(hexBytes("FF0000")), QString());
    // D = 0 decodes to empty text even though the value 123 is present.
    EXPECT_EQ(decodePassword(hexBytes("00007B")), QString());
    // D = 2 with value 123 keeps only the last two digits, "23".
    EXPECT_EQ(decodePassword(hexBytes("20007B")), QStringLiteral("23"));
    // 1048576 needs 21 bits and sixteen digits do not fit in the count nibble; letters and a sign
    // are refused as well.
    for (const char* bad : {"1048576", "12a4", "1234567890123456", "-5"})
        EXPECT_FALSE(encodePassword(QString::fromLatin1(bad))) << bad;
}

// Cards are four bytes, most significant first, and FFFFFFFF is kept for no card; FFFFFFFE still
// decodes as a number, and 2^32 is refused.
TEST(UserWire, CardsAreFourBytesOrNone) {
    EXPECT_EQ(encodeCard(QStringLiteral("256")), hexBytes("00000100"));
    EXPECT_EQ(encodeCard(QString()), hexBytes("FFFFFFFF"));
    EXPECT_EQ(decodeCard(hexBytes("00000100")), QStringLiteral("256"));
    EXPECT_EQ(decodeCard(hexBytes("FFFFFFFF")), QString());
    EXPECT_EQ(decodeCard(hexBytes("FFFFFFFE")), QStringLiteral("4294967294"));
    for (const char* bad : {"4294967296", "12x", "-1"})
        EXPECT_FALSE(encodeCard(QString::fromLatin1(bad))) << bad;
}

// The type byte at record offset 29 is C0 for MgFlag 3 and 40 for MgFlag 1 or empty, plus 10 when
// the card's first byte is not zero: 16777216 = 0x01000000 gives 50, 16777215 = 0x00FFFFFF gives
// 40, and no card (FFFFFFFF) gives D0.
TEST(UserWire, UserTypeByteFollowsTheFirstCardByte) {
    struct Case {
        const char* mgFlag;
        const char* card;
        std::uint8_t type;
    } cases[] = {
        {"3", "100", 0xC0},                       // administrator with a card
        {"3", "", 0xD0},                          // administrator without a card: FF as first byte
        {"1", "16777216", 0x50},                  // ordinary, card with a first byte
        {"1", "16777215", 0x40}, {"", "5", 0x40}, // no MgFlag: ordinary
    };
    for (const Case& c : cases) {
        EmployeeToSend e;
        e.userid = QStringLiteral("7");
        e.mgFlag = QString::fromLatin1(c.mgFlag);
        e.cardnum = QString::fromLatin1(c.card);
        const EncodedUser r = encodeUserRecord(e);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(quint8(r.bytes.at(29)), c.type) << c.mgFlag << " " << c.card;
    }
    // On reading, C0 and D0 give authority 3, while BF, just below C0, and 50 give 1.
    EXPECT_EQ(authOfUserType(0xC0), 3);
    EXPECT_EQ(authOfUserType(0xD0), 3);
    EXPECT_EQ(authOfUserType(0xBF), 1);
    EXPECT_EQ(authOfUserType(0x50), 1);
}

// Names are padded with zeros to ten bytes, and a character that would cross the tenth byte is
// left out whole, so no character is ever split.
TEST(UserWire, NamesAreCutAtTenBytesWithoutSplittingACharacter) {
    EXPECT_EQ(encodeUserName(QStringLiteral("ABCDEFGHIJKL")), QByteArray("ABCDEFGHIJ"));
    EXPECT_EQ(encodeUserName(QStringLiteral("Li")), QByteArray("Li") + QByteArray(8, '\0'));
    // Five two-byte characters fill the field; with one byte taken the fifth is left out.
    const QString five = QString::fromUtf16(u"张三李四王五");
    // These characters take two bytes each, so the sixth of the six given does not fit and only
    // five are written.
    EXPECT_EQ(encodeUserName(five).toHex().toUpper(), QByteArray("D5C5C8FDC0EECBC4CDF5"));
    const QByteArray cut = encodeUserName(QStringLiteral("A") + five);
    // "A" takes one byte and four characters take eight; the fifth would need bytes 10 and 11, so
    // byte 10 stays zero and decoding ends at the fourth character.
    EXPECT_EQ(cut.toHex().toUpper(), QByteArray("41D5C5C8FDC0EECBC400"));
    EXPECT_EQ(decodeUserName(cut), QStringLiteral("A") + five.left(4));
}

TEST(UserWire, ARecordTravelsBothWays) {
    EmployeeToSend e;
    e.userid = QStringLiteral("1001");
    e.pwd = QStringLiteral("0123");
    e.cardnum = QStringLiteral("256");
    e.name = QStringLiteral("Smith");
    e.groupid = QStringLiteral("2");
    e.userFlag = QStringLiteral("0x");
    e.mgFlag = QStringLiteral("3");
    const EncodedUser r = encodeUserRecord(e);
    ASSERT_TRUE(r.ok());
    // Number 1001 = 0x3E9 in five bytes, password "0123", card 256, "Smith" padded to ten bytes, 0
    // at offset 22, group 2 at offset 23, zeros at offsets 24 to 28, then type C0 for an
    // administrator whose card has a zero first byte.
    EXPECT_EQ(r.bytes.toHex().toUpper(), QByteArray("00000003E9"
                                                    "40007B"
                                                    "00000100"
                                                    "536D6974680000000000"
                                                    "00"
                                                    "02"
                                                    "00"
                                                    "00000000"
                                                    "C0"));

    // What a terminal sends has its own department, fingerprint bytes and user type.
    QByteArray sent = r.bytes;
    // Offsets 22, 26 and 29 are set to what a terminal reports, so decoding reads department 4,
    // fp2 3 and, from type 50, authority 1.
    sent[22] = char(4);
    sent[26] = char(3);
    sent[29] = char(0x50);
    // Two leading bytes make decoding start at offset 2.
    const auto u = decodeUserRecord(QByteArray("xx") + sent, 2);
    ASSERT_TRUE(u);
    EXPECT_EQ(u->number, 1001u);
    EXPECT_EQ(u->password, QStringLiteral("0123"));
    EXPECT_EQ(u->card, QStringLiteral("256"));
    EXPECT_EQ(u->name, QStringLiteral("Smith"));
    EXPECT_EQ(u->dept, 4);
    EXPECT_EQ(u->group, 2);
    EXPECT_EQ(u->fp2, 3);
    EXPECT_EQ(u->auth, 1);
    // 29 bytes are one short of a record, so no user is decoded.
    EXPECT_FALSE(decodeUserRecord(sent.left(29)));
}

// A number of 14 digits overflows five bytes, "A12" is not a number, 4294967296 overflows a card
// and 2000000 overflows the password's 20 bits; the problem names the field, and no bytes are
// produced.
TEST(UserWire, AnEmployeeTheRecordCannotHoldIsNotEncoded) {
    struct Case {
        const char* userid;
        const char* card;
        const char* pwd;
        UserRecordProblem problem;
    } cases[] = {
        {"12345678901234", "", "", UserRecordProblem::Number},
        {"A12", "", "", UserRecordProblem::Number},
        {"5", "4294967296", "", UserRecordProblem::Card},
        {"5", "", "2000000", UserRecordProblem::Password},
    };
    for (const Case& c : cases) {
        EmployeeToSend e;
        e.userid = QString::fromLatin1(c.userid);
        e.cardnum = QString::fromLatin1(c.card);
        e.pwd = QString::fromLatin1(c.pwd);
        const EncodedUser r = encodeUserRecord(e);
        EXPECT_EQ(r.problem, c.problem) << c.userid;
        EXPECT_TRUE(r.bytes.isEmpty());
    }
}

// binaryText16 writes the most significant bit first, padded to 16 digits, but keeps all 17 bits
// of 0x1FFFF. batchUserStored reads bit i from the least significant end: 0x0FFD = 0000 1111 1111
// 1101 has bits 1 and 12 clear, so user 1 and user 12 count as not stored.
TEST(UserWire, BatchMaskNamesEachUser) {
    EXPECT_EQ(binaryText16(0x0FFD), QStringLiteral("0000111111111101"));
    EXPECT_EQ(binaryText16(0x1FFFF), QStringLiteral("11111111111111111"));
    bool stored[12];
    for (int i = 0; i < 12; ++i)
        stored[i] = batchUserStored(0x0FFD, i);
    EXPECT_TRUE(stored[0]);
    EXPECT_FALSE(stored[1]);
    for (int i = 2; i < 12; ++i)
        EXPECT_TRUE(stored[i]) << i;
    EXPECT_FALSE(batchUserStored(0x0FFD, 12));
}

} // namespace
