/*
 * Checks the template file format, in which a fixed-size template is split into two packets. Each
 * packet is framed by C0 bytes and carries a kind byte, fixed header bytes, its half of the data
 * and a two-byte checksum. C0 and DB inside a packet are escaped as DB DC and DB DD.
 * encodeTemplateFile and decodeTemplateFile convert between template and file bytes, while
 * saveTemplateFile and loadTemplateFile add the disk step and report failures as TemplateFileError
 * values. Decoding refuses damaged input with an error and an empty template.
 */
#include "store/template_file.h"

#include "store/app_dir.h"

#include "support/test_support.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace mirelo::store;

namespace {

QByteArray zeros(int n) {
    return QByteArray(n, '\0');
}

// A template whose bytes differ (and include neither C0 nor DB) so halves cannot be confused.
QByteArray countingTemplate() {
    QByteArray t(kTemplateSize, '\0');
    // i % 0xB0 keeps every byte at 0xAF or below, so nothing needs escaping and the encoded file
    // stays 360 bytes.
    for (int i = 0; i < kTemplateSize; ++i)
        t[i] = char(i % 0xB0);
    return t;
}

TEST(TemplateFile, ZeroTemplateGivesTheKnownFile) {
    QByteArray expected;
    // Each packet is 180 bytes: C0, the kind (02, then 08), five zero bytes, A9, 169 data bytes, a
    // high-byte-first checksum and a closing C0. With all-zero data the checksum 00AB is 02 + A9,
    // and 00B1 is 08 + A9.
    expected += QByteArray::fromHex("C002") + zeros(5) + QByteArray::fromHex("A9") + zeros(169) +
                QByteArray::fromHex("00ABC0");
    expected += QByteArray::fromHex("C008") + zeros(5) + QByteArray::fromHex("A9") + zeros(169) +
                QByteArray::fromHex("00B1C0");
    const QByteArray file = encodeTemplateFile(zeros(kTemplateSize));
    EXPECT_EQ(file.size(), 360);
    EXPECT_EQ(file.toHex(), expected.toHex());
    const TemplateLoad back = decodeTemplateFile(file);
    ASSERT_TRUE(back.ok()) << errorText(back.error);
    EXPECT_EQ(back.tmpl, zeros(kTemplateSize));
}

TEST(TemplateFile, EscapedBytesGrowTheFileAndReadBack) {
    QByteArray t = countingTemplate();
    // Three special bytes add one escape byte each, so the file grows from 360 to 363 bytes.
    // Offset 8 is the first data byte, after C0, the kind, five zeros and A9, so t[0] = C0 appears
    // there as DB DC.
    t[0] = char(0xC0);   // first half
    t[200] = char(0xDB); // second half
    t[337] = char(0xDB);
    const QByteArray file = encodeTemplateFile(t);
    EXPECT_EQ(file.size(), 363);
    EXPECT_EQ(file.mid(8, 2).toHex(), QByteArray("dbdc"));
    EXPECT_TRUE(file.contains(QByteArray::fromHex("DBDD")));
    const TemplateLoad back = decodeTemplateFile(file);
    ASSERT_TRUE(back.ok()) << errorText(back.error);
    EXPECT_EQ(back.tmpl.toHex(), t.toHex());
}

TEST(TemplateFile, ChecksumBytesAreEscapedToo) {
    // Kind 0x02 + 0xA9 + 0x17 = 0xC2; with one byte 0xFE more the sum is 0x01C0: its low
    // byte is a packet edge and must be written escaped.
    QByteArray t = zeros(kTemplateSize);
    t[0] = char(0x17);
    t[1] = char(0xFE);
    const QByteArray file = encodeTemplateFile(t);
    // Offsets 177 and 178 hold the first checksum. Its escaped low byte DB DC pushes the closing
    // C0 from 179 to 180.
    EXPECT_EQ(file.mid(177, 4).toHex(), QByteArray("01dbdcc0"));
    const TemplateLoad back = decodeTemplateFile(file);
    ASSERT_TRUE(back.ok()) << errorText(back.error);
    EXPECT_EQ(back.tmpl, t);
}

TEST(TemplateFile, DamagedContentsAreRefused) {
    const QByteArray good = encodeTemplateFile(countingTemplate());
    ASSERT_EQ(good.size(), 360);

    QByteArray badSum = good;
    // Offset 178 is the low checksum byte of the first packet and 358 that of the second. Offset
    // 300 lies in the second packet's data, so changing it shows up only as a checksum mismatch.
    badSum[178] = char(quint8(badSum[178]) ^ 1);
    QByteArray badSecondSum = good;
    badSecondSum[358] = char(quint8(badSecondSum[358]) ^ 1);
    QByteArray badData = good;
    badData[300] = char(quint8(badData[300]) + 1);
    // 360 bytes in the file, but one escape pair: the content is 359 bytes.
    QByteArray shrunk = good;
    shrunk[20] = char(0xDB);
    shrunk[21] = char(0xDC);
    // All escape bytes: unescapes to nothing at all.
    const QByteArray onlyEscapes(400, char(0xDB));

    struct Case {
        const char* name;
        QByteArray bytes;
        TemplateFileError error;
    } cases[] = {
        {"359 bytes", good.left(359), TemplateFileError::TooShort},
        {"empty", QByteArray(), TemplateFileError::TooShort},
        {"first checksum", badSum, TemplateFileError::BadChecksum},
        {"second checksum", badSecondSum, TemplateFileError::BadChecksum},
        {"changed data byte", badData, TemplateFileError::BadChecksum},
        {"content under 360", shrunk, TemplateFileError::TooShort},
        {"only escapes", onlyEscapes, TemplateFileError::TooShort},
        {"over 512 unescaped", good + good, TemplateFileError::TooLong},
    };
    for (const Case& c : cases) {
        const TemplateLoad r = decodeTemplateFile(c.bytes);
        EXPECT_FALSE(r.ok()) << c.name;
        EXPECT_EQ(r.error, c.error) << c.name << ": " << errorText(r.error);
        // In every case below the template comes back empty, not partly filled.
        EXPECT_TRUE(r.tmpl.isEmpty()) << c.name;
    }
}

TEST(TemplateFile, UnescapingKeepsLoneAndMarkedBytes) {
    // DC and DD without a mark are data.
    QByteArray t = countingTemplate();
    t[10] = char(0xDC);
    t[11] = char(0xDD);
    const QByteArray plain = encodeTemplateFile(t);
    ASSERT_EQ(plain.size(), 360);
    const TemplateLoad lone = decodeTemplateFile(plain);
    ASSERT_TRUE(lone.ok()) << errorText(lone.error);
    EXPECT_EQ(lone.tmpl, t);

    // A mark before another byte stays set across it: "DB 16 DC" reads as 16 C0, the same
    // content as the written "16 DB DC".
    t[23] = char(0xC0);
    QByteArray file = encodeTemplateFile(t);
    // t[22] is 0x16 from the counting pattern and sits at file offset 30, so the escaped t[23]
    // follows it at 31 and 32.
    ASSERT_EQ(file.mid(30, 3).toHex(), QByteArray("16dbdc"));
    file[30] = char(0xDB);
    file[31] = char(0x16);
    const TemplateLoad moved = decodeTemplateFile(file);
    ASSERT_TRUE(moved.ok()) << errorText(moved.error);
    EXPECT_EQ(moved.tmpl, t);
}

TEST(TemplateFile, WrongTemplateSizeIsNotWritten) {
    // Too few template bytes give an empty result rather than a short file.
    EXPECT_TRUE(encodeTemplateFile(zeros(337)).isEmpty());
    const QString path = mirelo::testing::makeTempDir() + QStringLiteral("/9_0.ftm");
    // The size check comes before any file is created, so a wrong size leaves nothing on disk.
    EXPECT_EQ(saveTemplateFile(path, zeros(169)), TemplateFileError::WrongTemplateSize);
    EXPECT_FALSE(QFile::exists(path));
}

TEST(TemplateFile, SaveAndLoadThroughAFile) {
    const QString dir = mirelo::testing::makeTempDir();
    const QString path = dir + QStringLiteral("/12_1.ftm");
    const QByteArray t = countingTemplate();
    ASSERT_EQ(saveTemplateFile(path, zeros(kTemplateSize)), TemplateFileError::None);
    // A second save over an existing file replaces it, and the load returns the later template.
    ASSERT_EQ(saveTemplateFile(path, t), TemplateFileError::None); // replaces
    const TemplateLoad r = loadTemplateFile(path);
    ASSERT_TRUE(r.ok()) << errorText(r.error);
    EXPECT_EQ(r.tmpl, t);

    EXPECT_EQ(loadTemplateFile(dir + QStringLiteral("/none.ftm")).error,
              TemplateFileError::Missing);
    // A folder that does not exist makes the save fail with Unreadable, and the folder is not
    // created.
    EXPECT_EQ(saveTemplateFile(dir + QStringLiteral("/no/such/dir/1_0.ftm"), t),
              TemplateFileError::Unreadable);

    QFile cut(path);
    // Cutting one byte off a saved file is caught on load as TooShort.
    ASSERT_TRUE(cut.resize(359));
    EXPECT_EQ(loadTemplateFile(path).error, TemplateFileError::TooShort);
}

TEST(TemplateFile, PathNamesTheFingerFromZero) {
    const QString before = appDir();
    // Finger numbers count from 1 but file names from 0: finger 1 gives 1234_0.ftm and finger 2
    // gives 1234_1.ftm. The previous folder is restored afterward.
    setAppDir(QStringLiteral("/opt/m/"));
    EXPECT_EQ(templateFilePath(QStringLiteral("1234"), 1),
              QStringLiteral("/opt/m/Template/1234_0.ftm"));
    EXPECT_EQ(templateFilePath(QStringLiteral("1234"), 2),
              QStringLiteral("/opt/m/Template/1234_1.ftm"));
    setAppDir(before);
}

} // namespace
