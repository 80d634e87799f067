#pragma once
// Wire layouts of the user commands: the five-byte employee number, the 30-byte user record of
// read users (0x72) and write users (0x73), and the result of a written batch. Pure functions.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace mirelo::commands {

constexpr int kUserRecordSize = 30;
constexpr int kMaxUsersPerFrame = 12;
constexpr int kUserNameBytes = 10;
// The code page of the names terminals keep and show.
constexpr int kTerminalCodePage = 936;

// Page flags of read users.
constexpr std::uint8_t UsersFirstPage = 0x01;
constexpr std::uint8_t UsersNextPage = 0x00;
constexpr std::uint8_t UsersPageAgain = 0x10;

// Employee number: five bytes, most significant first. Nullopt for a text that is not the
// decimal form of a number the five bytes hold (empty, signs, blanks, leading zeros, too big).
std::optional<QByteArray> encodeUserNumber(const QString& userid);
std::uint64_t decodeUserNumber(const QByteArray& bytes, qsizetype at = 0);

// Password: high nibble of the first byte the number of digits, the other 20 bits the value.
// Empty gives FF FF FF. Nullopt unless at most 15 decimal digits with a value up to 1048575.
std::optional<QByteArray> encodePassword(const QString& pwd);
// The value in decimal, with zeros in front up to the number of digits (at most five), or its
// last digits when longer; empty for FF in the first byte or no digits.
QString decodePassword(const QByteArray& bytes, qsizetype at = 0);

// Card: four bytes, most significant first; empty gives FF FF FF FF. Nullopt unless a decimal
// number below 4294967296.
std::optional<QByteArray> encodeCard(const QString& card);
QString decodeCard(const QByteArray& bytes, qsizetype at = 0); // empty for FF FF FF FF

// Name: the first 10 bytes in the terminal code page, zero-filled; a double-byte character that
// would be cut in half is left out. Read back up to the first zero byte.
QByteArray encodeUserName(const QString& name, int codePage = kTerminalCodePage);
QString decodeUserName(const QByteArray& bytes, qsizetype at = 0, int codePage = kTerminalCodePage);

// User type byte: 0x40 ordinary, 0xC0 administrator (MgFlag 3), plus 0x10 when the first card
// byte is not 0. Read back: 0xC0 or more is an administrator (3), less an ordinary user (1).
std::uint8_t userTypeByte(int mgFlag, std::uint8_t firstCardByte);
int authOfUserType(std::uint8_t typeByte);

// One user as a terminal sends it.
struct TerminalUser {
    std::uint64_t number = 0;
    QString password;
    QString card;
    QString name;
    int dept = 0;
    int group = 0;
    int attMode = 0;
    int fp1 = 0;
    int fp2 = 0; // bit 0: first finger enrolled, bit 1: second
    int auth = 1;
};
// The record at `at`; nullopt when fewer than 30 bytes are there.
std::optional<TerminalUser> decodeUserRecord(const QByteArray& bytes, qsizetype at = 0,
                                             int codePage = kTerminalCodePage);

// An employee as the database holds it (the employee grid's or V_UserClient's values).
struct EmployeeToSend {
    QString userid;
    QString cardnum;
    QString name;
    QString pwd;
    QString mgFlag;
    QString groupid;
    QString userFlag;
};

// Why an employee cannot travel in a user record.
enum class UserRecordProblem { None, Number, Card, Password };

struct EncodedUser {
    UserRecordProblem problem = UserRecordProblem::None;
    QByteArray bytes; // 30 bytes when problem is None

    bool ok() const { return problem == UserRecordProblem::None; }
};
// The record to write: number, password, card, name, department 0, group and verification mode
// (0 when not a number; their low byte), offsets 25..28 zero, the user type byte.
EncodedUser encodeUserRecord(const EmployeeToSend& e, int codePage = kTerminalCodePage);

// Read users: page flag and count; a reply's records.
QByteArray readUsersData(std::uint8_t pageFlag, int count);

// Result of write users.
constexpr std::uint16_t kBatchAllStored = 0xFFFF;
constexpr std::uint16_t kBatchFailed = 0xAFFF;
// `v` in binary, most significant digit first, zeros in front up to 16 characters.
QString binaryText16(std::uint32_t v);
// Whether user i (0 for the first of the batch) was stored, by the mask `result`.
bool batchUserStored(std::uint16_t result, int i);

} // namespace mirelo::commands
