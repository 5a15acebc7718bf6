#include "gbk_codec.h"
#include "support.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
namespace gbk = ruvo::gbk;

TEST(GbkCodec, RoundTrips) {
    const QString texts[] = {u""_s, u"abc 123"_s, u"水利工程招标"_s, u"单价（元）：12.5"_s, u"€"_s, u"𠀀"_s, u"a𠀀中€b"_s};
    for (const QString& t : texts)
        EXPECT_EQ(gbk::Decode(gbk::Encode(t)), t) << t.toStdString();
    EXPECT_EQ(gbk::Encode(u"水利"_s), QByteArray("\xCB\xAE\xC0\xFB"));
    EXPECT_EQ(gbk::Encode(u"𠀀"_s).size(), 4);
}

// The result is the last character boundary not above max. The boundaries here are 0, 1, 3, 7 and
// 8, so max 6 falls inside the four-byte character and gives 3.
TEST(GbkCodec, CutAtBoundaryNeverSplitsACharacter) {
    const QByteArray b = gbk::Encode(u"a中𠀀b"_s); // 1 + 2 + 4 + 1 bytes
    ASSERT_EQ(b.size(), 8);
    const int expected[] = {0, 1, 1, 3, 3, 3, 3, 7, 8, 8};
    for (int max = 0; max <= 9; ++max)
        EXPECT_EQ(gbk::CutAtBoundary(b, max), expected[max]) << max;
    EXPECT_EQ(gbk::CutAtBoundary(b, -1), 0);
    EXPECT_EQ(gbk::EncodeCut(u"中中中"_s, 5), gbk::Encode(u"中中"_s));
}

TEST(GbkCodec, InvalidBytesBecomeReplacementCharacters) {
    EXPECT_EQ(gbk::Decode(QByteArray("\x81")), u"\uFFFD"_s);   // cut off at the end
    EXPECT_EQ(gbk::Decode(QByteArray("a\xFF" "b")), u"a\uFFFDb"_s);
    const QString cut = gbk::Decode(QByteArray("\xCB\xAE\xC0"));
    EXPECT_TRUE(cut.startsWith(u"水"_s));
    EXPECT_TRUE(cut.endsWith(QChar(0xFFFD)));
    QByteArray noise;
    // 7919 is odd, so each run of 256 steps yields every byte value once, in scattered order.
    for (int i = 0; i < 4096; ++i)
        noise.append(static_cast<char>((i * 7919) % 256));
    EXPECT_FALSE(gbk::Decode(noise).isEmpty());
}

TEST(GbkCodec, EveryTwoByteCharacterDecodesToTheOneThatEncodesBack) {
    int decoded = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead)
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            QByteArray pair;
            pair.append(static_cast<char>(lead)).append(static_cast<char>(trail));
            // Alone, inside ASCII and next to another character: the same character each time.
            const QString one = gbk::Decode(pair);
            // A few pairs stand for characters beyond the basic plane (two UTF-16 units).
            ASSERT_TRUE(one.size() == 1 || (one.size() == 2 && one[0].isHighSurrogate()))
                << std::hex << lead << ' ' << trail;
            EXPECT_EQ(gbk::Encode(one), pair) << std::hex << lead << ' ' << trail;
            EXPECT_EQ(gbk::Decode(QByteArray("x" + pair + "\xCB\xAE")), u"x"_s + one + u"水"_s);
            ++decoded;
        }
    // Lead bytes 0x81 to 0xFE are 126, and trail bytes 0x40 to 0xFE without 0x7F are 190.
    EXPECT_EQ(decoded, 126 * 190);
}

TEST(GbkCodec, EveryCharacterOfTheBasicPlaneEncodesAloneAsInsideAText) {
    for (char16_t c = 0x80; c != 0; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        const QString one(QChar{c});
        const QByteArray alone = gbk::Encode(one);
        // The few the system's converter has no code for (some of the private use area) become "?".
        const bool coded = alone != "?";
        ASSERT_TRUE(alone.size() == 2 || alone.size() == 4 || !coded) << std::hex << int(c);
        // Met before now, and beside characters of other lengths: the same bytes.
        const QString text = u"a"_s + one + u"水"_s + one + u"𠀀"_s;
        const QByteArray expected = "a" + alone + "\xCB\xAE" + alone + gbk::Encode(u"𠀀"_s);
        EXPECT_EQ(gbk::Encode(text), expected) << std::hex << int(c);
        if (coded) {
            EXPECT_EQ(gbk::Decode(alone), one) << std::hex << int(c);
        }
    }
}
