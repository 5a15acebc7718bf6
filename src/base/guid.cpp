#include "guid.h"

#include <QRandomGenerator>
#include <QUuid>
#include <array>
#include <atomic>
#include <pthread.h>
#include <cstring>
#include <random>
#include <unistd.h>

namespace ruvo {

TGuid NewGuid() {
    // Random (version 4) GUIDs from a generator of the thread seeded once by the system: asking the
    // system for every one of the tens of thousands an import makes costs more than the import's parsing.
    // A forked child seeds anew, so that it never repeats its parent's GUIDs.
    // A fork is noticed by a count that the child's handler raises, not by asking the system for the
    // process id at every call.
    static std::atomic<unsigned> forks{0};
    static const bool watched = [] {
        pthread_atfork(nullptr, nullptr, [] { forks.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)watched;
    thread_local std::mt19937_64 random;
    thread_local pid_t seededFor = 0;
    thread_local unsigned seededAt = 0;
    if (seededFor == 0 || seededAt != forks.load(std::memory_order_relaxed)) {
        const pid_t pid = ::getpid();
        seededAt = forks.load(std::memory_order_relaxed);
        std::array<std::uint32_t, 16> seed{};
        QRandomGenerator::system()->fillRange(seed.data(), seed.size());
        std::seed_seq sequence(seed.begin(), seed.end());
        random.seed(sequence);
        seededFor = pid;
    }
    TGuid g{};
    const std::uint64_t a = random(), b = random();
    std::memcpy(g.data(), &a, 8);
    std::memcpy(g.data() + 8, &b, 8);
    // Data3 (bytes 6 and 7, little-endian) carries the version in its top four bits; Data4 starts
    // with the variant bits 10.
    g[7] = static_cast<std::uint8_t>((g[7] & 0x0F) | 0x40);
    g[8] = static_cast<std::uint8_t>((g[8] & 0x3F) | 0x80);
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
