/*
 * Creates, compares, prints and parses 16-byte identifiers. The first three fields are stored low
 * byte first but printed high byte first, so printing and parsing go through the same index table,
 * which is its own inverse; a change to one table must be made to the other.
 */
#include "guid.h"

#include <QUuid>
#include <cstring>

namespace ruvo {

TGuid NewGuid() {
    const QUuid u = QUuid::createUuid();
    TGuid g{};
    // QUuid holds the fields as numbers; store them in the little-endian GUID layout.
    for (int i = 0; i < 4; ++i)
        g[i] = static_cast<std::uint8_t>(u.data1 >> (8 * i));
    // Each field is written from its lowest byte up: a data1 of 0x11223344 is stored as 44 33 22
    // 11. data4 is already a byte array and is copied unchanged.
    for (int i = 0; i < 2; ++i) {
        g[4 + i] = static_cast<std::uint8_t>(u.data2 >> (8 * i));
        g[6 + i] = static_cast<std::uint8_t>(u.data3 >> (8 * i));
    }
    std::memcpy(g.data() + 8, u.data4, 8);
    return g;
}

bool SameGuid(const TGuid& a, const TGuid& b) { return a == b; }
bool SameGuid(const std::uint8_t* a, const std::uint8_t* b) { return std::memcmp(a, b, 16) == 0; }

QString GuidToString(const TGuid& g) { return GuidToString(g.data()); }

QString GuidToString(const std::uint8_t* b) {
    static const char hex[] = "0123456789ABCDEF";
    // Byte order of the printed form: Data1, Data2, Data3 reversed, Data4 as stored.
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    // Two braces, 32 digits and 4 dashes make 38 units; no terminator is needed because the length
    // is passed along.
    char16_t text[38];
    int n = 0;
    text[n++] = u'{';
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text[n++] = u'-';
        const std::uint8_t v = b[order[i]];
        text[n++] = static_cast<char16_t>(hex[v >> 4]);
        text[n++] = static_cast<char16_t>(hex[v & 15]);
    }
    text[n++] = u'}';
    return QString::fromUtf16(text, n);
}

std::optional<TGuid> GuidFromString(QStringView text) {
    QStringView t = text.trimmed();
    // Braces count only as a pair: with just one of them the length is 37 and the text is refused.
    if (t.size() == 38 && t.front() == u'{' && t.back() == u'}')
        t = t.mid(1, 36);
    if (t.size() != 36)
        return std::nullopt;
    static const int order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    TGuid g{};
    int byte = 0;
    for (qsizetype i = 0; i < 36;) {
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (t[i] != u'-')
                return std::nullopt;
            ++i;
            continue;
        }
        auto nibble = [](QChar c) -> int {
            const char16_t u = c.unicode();
            if (u >= '0' && u <= '9')
                return u - '0';
            if (u >= 'a' && u <= 'f')
                return u - 'a' + 10;
            if (u >= 'A' && u <= 'F')
                return u - 'A' + 10;
            return -1;
        };
        // Every group has an even number of digits, so a pair never straddles a dash and i + 1
        // stays below 36. In "11223344-..." the first pair, 11, goes to g[3].
        const int hi = nibble(t[i]), lo = nibble(t[i + 1]);
        if (hi < 0 || lo < 0)
            return std::nullopt;
        g[order[byte++]] = static_cast<std::uint8_t>(hi * 16 + lo);
        i += 2;
    }
    return g;
}

} // namespace ruvo
