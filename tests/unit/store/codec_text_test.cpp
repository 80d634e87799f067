/*
 * Checks TextCodec, which converts between QString and the bytes of a numbered code page in both
 * directions. A table of known byte sequences for each code page must convert exactly both ways. A
 * character the code page cannot hold becomes a single '?', and bytes that cannot be decoded
 * become U+FFFD while the rest still converts. An unknown code page reports itself invalid and
 * falls back to UTF-8. A long text must come out the same as a short one.
 */
#include "store/text_codec.h"

#include <gtest/gtest.h>

using mirelo::store::TextCodec;

namespace {

struct CodecCase {
    int codePage;
    const char16_t* text;
    QByteArray bytes;
};

class CodecRoundTrip : public ::testing::TestWithParam<CodecCase> {};

TEST_P(CodecRoundTrip, EncodesAndDecodesKnownBytes) {
    const CodecCase& c = GetParam();
    const QString text = QString::fromUtf16(c.text);
    // Comparing hex dumps instead of raw arrays makes a mismatch print as readable byte pairs.
    EXPECT_EQ(TextCodec::encode(text, c.codePage).toHex(' '), c.bytes.toHex(' '));
    EXPECT_EQ(TextCodec::decode(c.bytes, c.codePage), text);
    EXPECT_TRUE(TextCodec(c.codePage).isValid());
}

// Code page 0 is expected to give the same bytes as 65001, so 0 behaves as UTF-8 here.
INSTANTIATE_TEST_SUITE_P(KnownBytes, CodecRoundTrip,
                         ::testing::Values(CodecCase{936, u"中文", QByteArray::fromHex("D6D0CEC4")},
                                           CodecCase{936, u"A张三1",
                                                     QByteArray::fromHex("41D5C5C8FD31")},
                                           CodecCase{950, u"中文", QByteArray::fromHex("A4A4A4E5")},
                                           CodecCase{932, u"日本", QByteArray::fromHex("93FA967B")},
                                           CodecCase{1252, u"é€", QByteArray::fromHex("E980")},
                                           CodecCase{1251, u"Жж", QByteArray::fromHex("C6E6")},
                                           CodecCase{65001, u"中", QByteArray::fromHex("E4B8AD")},
                                           CodecCase{0, u"中", QByteArray::fromHex("E4B8AD")}));

TEST(TextCodec, UnrepresentableCharacterBecomesOneQuestionMark) {
    // The emoji is a surrogate pair: it must give one '?', not two, and not stop the rest.
    EXPECT_EQ(TextCodec::encode(QString::fromUtf16(u"a中b"), 1252), QByteArray("a?b"));
    EXPECT_EQ(TextCodec::encode(QString::fromUtf16(u"中\U0001F600文"), 936),
              QByteArray::fromHex("D6D03FCEC4"));
}

TEST(TextCodec, InvalidBytesBecomeReplacementAndConversionGoesOn) {
    // 0xFF is no lead byte in 936; a lead byte at the very end has no trail byte.
    EXPECT_EQ(TextCodec::decode(QByteArray::fromHex("41FF42"), 936),
              QString::fromUtf16(u"A\uFFFDB"));
    EXPECT_EQ(TextCodec::decode(QByteArray::fromHex("D6D0D6"), 936),
              QString::fromUtf16(u"中\uFFFD"));
}

TEST(TextCodec, UnknownCodePageFallsBackToUtf8) {
    // An unknown code page has no converter name, yet fromUnicode still produces UTF-8 instead of
    // failing.
    TextCodec c(12345);
    EXPECT_FALSE(c.isValid());
    EXPECT_EQ(c.fromUnicode(QString::fromUtf16(u"中")), QByteArray::fromHex("E4B8AD"));
    EXPECT_TRUE(TextCodec::converterName(12345).isEmpty());
}

TEST(TextCodec, LongTextCrossesBufferRefills) {
    QString text;
    for (int i = 0; i < 5000; ++i)
        text += QString::fromUtf16(u"中文a");
    const QByteArray bytes = TextCodec::encode(text, 936);
    // The first case shows that '中文' encodes to four bytes and 'a' adds one, so 5000 repetitions
    // give 5000 × 5 = 25000 bytes.
    EXPECT_EQ(bytes.size(), 5000 * 5);
    EXPECT_EQ(TextCodec::decode(bytes, 936), text);
}

} // namespace
