#include "gbk_codec.h"

#include <cerrno>
#include <iconv.h>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace ruvo::gbk {
namespace {

// Converters are costly to open and not thread-safe, so each call leases one from a small pool per
// direction. Thread-local converters would be simpler, but their destructors keep a shared library
// that holds this code (the interface library) in memory after it has been unloaded.
class ConverterPool {
public:
    ConverterPool(const char* to, const char* from) : to_(to), from_(from) {}
    ~ConverterPool() {
        for (iconv_t cd : free_)
            iconv_close(cd);
    }
    ConverterPool(const ConverterPool&) = delete;
    ConverterPool& operator=(const ConverterPool&) = delete;

    iconv_t Take() {
        {
            std::lock_guard lock(mutex_);
            if (!free_.empty()) {
                iconv_t cd = free_.back();
                free_.pop_back();
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                return cd;
            }
        }
        iconv_t cd = iconv_open(to_, from_);
        if (cd == reinterpret_cast<iconv_t>(-1))
            throw std::runtime_error("iconv cannot convert between GB18030 and UTF-16");
        return cd;
    }
    void Give(iconv_t cd) {
        std::lock_guard lock(mutex_);
        free_.push_back(cd);
    }

private:
    const char* to_;
    const char* from_;
    std::mutex mutex_;
    std::vector<iconv_t> free_;
};

class Converter {
public:
    explicit Converter(ConverterPool& pool) : pool_(pool), cd_(pool.Take()) {}
    ~Converter() { pool_.Give(cd_); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;
    iconv_t get() const { return cd_; }

private:
    ConverterPool& pool_;
    iconv_t cd_;
};

ConverterPool& EncodePool() {
    static ConverterPool pool("GB18030", "UTF-16LE");
    return pool;
}
ConverterPool& DecodePool() {
    static ConverterPool pool("UTF-16LE", "GB18030");
    return pool;
}

bool isAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i)
        if (static_cast<unsigned char>(p[i]) >= 0x80)
            return false;
    return true;
}

// Byte length of the GB18030 character that starts at p (at most n bytes available); 0 when the
// bytes there do not form a whole character.
int charLength(const unsigned char* p, qsizetype n) {
    if (p[0] < 0x80)
        return 1;
    if (p[0] == 0x80 || p[0] == 0xFF || n < 2)
        return 0;
    if (p[1] >= 0x30 && p[1] <= 0x39) {
        if (n < 4 || p[2] < 0x81 || p[2] > 0xFE || p[3] < 0x30 || p[3] > 0x39)
            return 0;
        return 4;
    }
    if (p[1] >= 0x40 && p[1] <= 0xFE && p[1] != 0x7F)
        return 2;
    return 0;
}

} // namespace

QByteArray Encode(QStringView text) {
    if (text.isEmpty())
        return {};
    bool ascii = true;
    for (QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii)
        return text.toLatin1();

    Converter conv(EncodePool());
    iconv_t cd = conv.get();
    // iconv takes a non-const input pointer but never writes through it.
    char* ip = reinterpret_cast<char*>(const_cast<char16_t*>(text.utf16()));
    size_t il = static_cast<size_t>(text.size()) * 2;
    QByteArray out(text.size() * 4 + 4, Qt::Uninitialized);
    char* op = out.data();
    size_t ol = out.size();
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
            if (errno == E2BIG)
                break; // cannot happen: four bytes per UTF-16 unit is the most GB18030 needs
            // A lone surrogate: write '?' and skip the unit.
            if (ol == 0)
                break;
            *op++ = '?';
            --ol;
            ip += 2;
            il = il >= 2 ? il - 2 : 0;
        }
    }
    out.truncate(op - out.data());
    return out;
}

namespace {

// The whole text through a converter: a byte that starts no character, or a character cut off at
// the end, becomes a replacement character.
QString DecodeByConverter(QByteArrayView bytes) {
    Converter conv(DecodePool());
    iconv_t cd = conv.get();
    std::vector<char16_t> out(bytes.size() * 2 + 2);
    char* ip = const_cast<char*>(bytes.data());
    size_t il = bytes.size();
    char* op = reinterpret_cast<char*>(out.data());
    size_t ol = out.size() * 2;
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) {
            if (errno == E2BIG || ol < 2)
                break;
            // A byte that starts no character, or a character cut off at the end: show a
            // replacement character and go on with the next byte.
            *reinterpret_cast<char16_t*>(op) = u'\uFFFD';
            op += 2;
            ol -= 2;
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return QString(reinterpret_cast<const QChar*>(out.data()), (op - reinterpret_cast<char*>(out.data())) / 2);
}

// Every two-byte character (lead 0x81–0xFE, trail 0x40–0x7E or 0x80–0xFE) as the converter decodes it,
// worked out once: records are full of short Chinese names, and a table read costs far less than a
// converter per name. 0 marks a pair the converter does not take as one character.
class TwoByteTable {
public:
    TwoByteTable() : units_(kLeads * kTrails, 0) {
        Converter conv(DecodePool());
        iconv_t cd = conv.get();
        for (int lead = 0x81; lead <= 0xFE; ++lead)
            for (int trail = 0x40; trail <= 0xFE; ++trail) {
                if (trail == 0x7F)
                    continue;
                char in[2] = {static_cast<char>(lead), static_cast<char>(trail)};
                char16_t unit[2] = {};
                char* ip = in;
                size_t il = 2;
                char* op = reinterpret_cast<char*>(unit);
                size_t ol = sizeof unit;
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
                if (iconv(cd, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0 && ol == sizeof unit - 2)
                    units_[Index(lead, trail)] = unit[0];
            }
    }
    // The character of the pair, or 0.
    char16_t Of(unsigned char lead, unsigned char trail) const {
        if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
            return 0;
        return units_[Index(lead, trail)];
    }

private:
    static constexpr int kLeads = 0xFE - 0x81 + 1, kTrails = 0xFE - 0x40 + 1;
    static std::size_t Index(int lead, int trail) {
        return static_cast<std::size_t>((lead - 0x81) * kTrails + (trail - 0x40));
    }
    std::vector<char16_t> units_;
};

const TwoByteTable& TwoBytes() {
    static const TwoByteTable table;
    return table;
}

} // namespace

QString Decode(QByteArrayView bytes) {
    if (bytes.isEmpty())
        return {};
    if (isAscii(bytes.data(), bytes.size()))
        return QString::fromLatin1(bytes.data(), bytes.size());

    // ASCII and two-byte characters from the table; anything else (four-byte characters, stray bytes)
    // goes through the converter as a whole.
    const TwoByteTable& table = TwoBytes();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    qsizetype n = 0;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (p[i] < 0x80) {
            out[n++] = p[i];
            continue;
        }
        const char16_t unit = i + 1 < bytes.size() ? table.Of(p[i], p[i + 1]) : 0;
        if (unit == 0)
            return DecodeByConverter(bytes);
        out[n++] = unit;
        ++i;
    }
    text.truncate(n);
    return text;
}

qsizetype CutAtBoundary(QByteArrayView bytes, qsizetype maxBytes) {
    if (maxBytes <= 0)
        return 0;
    if (bytes.size() <= maxBytes)
        return bytes.size();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    qsizetype i = 0;
    while (i < maxBytes) {
        int len = charLength(p + i, bytes.size() - i);
        if (len == 0)
            len = 1; // a stray byte counts as a character of its own
        if (i + len > maxBytes)
            break;
        i += len;
    }
    return i;
}

QByteArray EncodeCut(QStringView text, qsizetype maxBytes) {
    QByteArray b = Encode(text);
    b.truncate(CutAtBoundary(b, maxBytes));
    return b;
}

} // namespace ruvo::gbk
