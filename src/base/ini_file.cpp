/*
 * Reads INI text into a list of lines, answers lookups through an index built over that list, and
 * writes the lines back. Parsing picks one encoding for the whole input, sorts each line into a
 * kind and then builds the index of sections and keys. The index stores line positions, so
 * whatever inserts or removes lines has to rebuild it before the next lookup. Lines that came from
 * GBK input keep their original bytes until they are rewritten, so an edit leaves the rest of the
 * text as it was. Changes go to memory first, and in write-through mode the file is replaced
 * straight after.
 */
#include "ini_file.h"

#include "atomic_file.h"
#include "error.h"
#include "gbk_codec.h"

#include <QFile>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace ruvo {
namespace {

// Settings files are small; anything larger is not one of ours and is left alone.
constexpr qint64 MaxIniFileSize = 16 * 1024 * 1024;

// A fixed ASCII set, because QChar::isSpace would also accept the ideographic space U+3000.
bool isBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == u' ' || u == u'\t' || u == u'\r' || u == u'\n' || u == u'\v' || u == u'\f';
}

// Only ASCII blanks are trimmed: an ideographic space at the end of a Chinese value is content.
QString trimBlanks(QStringView s) {
    qsizetype b = 0, e = s.size();
    while (b < e && isBlank(s[b]))
        ++b;
    while (e > b && isBlank(s[e - 1]))
        --e;
    return s.mid(b, e - b).toString();
}

// The index is keyed by folded names, so a lookup has to fold its argument too. This is what makes
// section and key names match in any letter case.
QString fold(const QString& name) { return name.toCaseFolded(); }

// Characters that UTF-8 settings files of this program hold beyond ASCII: Latin-1 signs, Greek
// (Φ of bar diameters), general punctuation and symbols, CJK, full-width forms.
bool isPlausible(char32_t cp) {
    return (cp >= 0xA0 && cp <= 0xFF) || (cp >= 0x370 && cp <= 0x4FF) || (cp >= 0x2000 && cp <= 0x2BFF) ||
           (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xF900 && cp <= 0xFAFF) || (cp >= 0xFE10 && cp <= 0xFE4F) ||
           cp == 0xFEFF || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x3FFFF);
}

// Short GBK text is often valid UTF-8 as well ("值" is D6 B5, a Hebrew point in UTF-8), and the files
// we write are GBK. So bytes count as UTF-8 only when they are strict UTF-8 (no overlong forms, no
// surrogates), hold at least one character of three or more bytes (every Chinese character is one),
// and every character is of a kind these files hold.
bool looksLikeUtf8(QByteArrayView b) {
    const auto* p = reinterpret_cast<const unsigned char*>(b.data());
    const qsizetype n = b.size();
    bool wide = false;
    qsizetype i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the length and the top bits of the code point. Starting at C2 shuts
        // out the overlong two-byte forms, and stopping at F4 shuts out leads beyond U+10FFFF.
        int len;
        char32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (n - i < len)
            return false;
        // Each continuation byte adds six bits: E4 B8 AD starts as 4, becomes 0x138 and ends as
        // 0x4E2D (中).
        for (int k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80)
                return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF) || !isPlausible(cp))
            return false;
        wide = wide || len >= 3;
        i += len;
    }
    // Pure ASCII and text with nothing longer than two-byte characters end up here as false and
    // are decoded as GBK, which reads ASCII the same way.
    return wide;
}

// Takes an optional sign, then decimal digits or hexadecimal after "$" or "0x". The whole text
// must be a number: "12abc", a lone "-" and a bare "$" give nothing rather than a partial result.
std::optional<int> parseInteger(QStringView s) {
    bool negative = false;
    if (!s.isEmpty() && (s[0] == u'-' || s[0] == u'+')) {
        negative = s[0] == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.size() >= 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return std::nullopt;
    // Hexadecimal covers the 32 bits as an unsigned pattern ($FFFFFFFF is -1), decimal the signed range.
    const qint64 limit = base == 16 ? 0xFFFFFFFFLL : (negative ? 2147483648LL : 2147483647LL);
    qint64 v = 0;
    for (QChar ch : s) {
        const char16_t c = ch.unicode();
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c - u'A' + 10;
        else
            return std::nullopt;
        v = v * base + d;
        // Checking after each digit keeps v below 2^32 before the next multiplication, so the
        // 64-bit value cannot overflow however long the text is.
        if (v > limit)
            return std::nullopt;
    }
    // The 32-bit pattern is negated as unsigned, where wrap-around is defined: "-$1" becomes
    // 0xFFFFFFFF and is returned as -1.
    if (base == 16) {
        std::uint32_t u = static_cast<std::uint32_t>(v);
        if (negative)
            u = 0u - u;
        return static_cast<std::int32_t>(u);
    }
    // The negation happens in 64 bits, so "-2147483648" is reached without overflowing an int.
    return static_cast<int>(negative ? -v : v);
}

// Returns the first character that is neither space nor tab and leaves its index in pos. For blank
// or empty text the result is empty and pos equals the length.
QString firstNonBlankOf(const QString& s, qsizetype& pos) {
    pos = 0;
    while (pos < s.size() && (s[pos] == u' ' || s[pos] == u'\t'))
        ++pos;
    return pos < s.size() ? QString(s[pos]) : QString();
}

// The parser ends a section name at the first "]" and a line at a line break, so a name holding
// either would read back as something else.
void checkSectionName(const QString& section) {
    if (section.contains(u']') || section.contains(u'\r') || section.contains(u'\n'))
        throw std::invalid_argument("INI section name cannot be stored: " + section.toStdString());
}

// Refuses names that would not parse as the same key again: "=" would move the split between name
// and value, and a leading ";", "#" or "[" would turn the line into a comment or a header.
void checkKeyName(const QString& key) {
    qsizetype pos;
    const QString first = firstNonBlankOf(key, pos);
    if (key.isEmpty() || key.contains(u'=') || key.contains(u'\r') || key.contains(u'\n') ||
        first == u";" || first == u"#" || first == u"[")
        throw std::invalid_argument("INI key name cannot be stored: " + key.toStdString());
}

// A value must stay on its line, and must read back as written: line breaks become blanks, and a
// value that trimming or unquoting would change is put in quotes.
QString storedValue(const QString& value) {
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    return v;
}

// parseLine strips exactly one pair of quotes, so a value that already has quotes at both ends
// gets a second pair and reads back with its own. A single quote character needs none, since
// stripping starts at two characters.
QString quotedForFile(const QString& v) {
    const bool edgeBlank = !v.isEmpty() && (isBlank(v.front()) || isBlank(v.back()));
    const bool quoted = v.size() >= 2 && v.front() == u'"' && v.back() == u'"';
    return edgeBlank || quoted ? QLatin1Char('"') + v + QLatin1Char('"') : v;
}

} // namespace

// A missing file is simply empty data, and a later save creates it. A file that cannot be opened
// or is too large also reads as empty, but is marked unreadable so that UpdateFile refuses to
// replace it.
TIniFile::TIniFile(const QString& fileName, Mode mode) : fileName_(fileName), mode_(mode) {
    QFile f(fileName);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly) || f.size() > MaxIniFileSize) {
        unreadable_ = true;
        return;
    }
    // Asking for one byte over the limit catches a file that holds more than its reported size.
    const QByteArray bytes = f.read(MaxIniFileSize + 1);
    if (bytes.size() > MaxIniFileSize) {
        unreadable_ = true;
        return;
    }
    parse(bytes);
}

// No file name is set here, so the data lives in memory and is fetched with ToBytes.
TIniFile TIniFile::FromBytes(QByteArrayView bytes) {
    TIniFile ini;
    ini.parse(bytes);
    return ini;
}

// Sorts one line by its first non-blank character. A line that fits no kind, such as "[" without
// "]" or text without "=", keeps its text and is still written back.
TIniFile::Line TIniFile::parseLine(const QString& text) {
    Line line;
    line.text = text;
    qsizetype pos;
    const QString first = firstNonBlankOf(text, pos);
    if (first.isEmpty() || trimBlanks(text).isEmpty()) {
        line.kind = Kind::Blank;
    } else if (first == u";" || first == u"#") {
        line.kind = Kind::Comment;
    } else if (first == u"[") {
        const qsizetype close = text.indexOf(u']', pos + 1);
        if (close >= 0) {
            line.kind = Kind::Section;
            line.name = text.mid(pos + 1, close - pos - 1);
        }
    } else if (const qsizetype eq = text.indexOf(u'='); eq >= 0) {
        line.kind = Kind::Key;
        // The name is not trimmed: "Key =1" yields the name "Key " with its blank, and lookups
        // compare it that way. The split is at the first "=", so a value may contain more of them.
        line.name = text.left(eq);
        QString v = trimBlanks(QStringView(text).mid(eq + 1));
        if (v.size() >= 2 && v.front() == u'"' && v.back() == u'"')
            v = v.mid(1, v.size() - 2);
        line.value = v;
    }
    return line;
}

void TIniFile::parse(QByteArrayView bytes) {
    lines_.clear();
    bool utf8 = false;
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        utf8 = true;
        bytes = bytes.sliced(3);
    } else {
        utf8 = looksLikeUtf8(bytes);
    }
    qsizetype start = 0;
    while (start < bytes.size()) {
        // Splitting before decoding works because byte 0x0A never occurs inside a multi-byte
        // character in GB18030 or UTF-8.
        qsizetype nl = bytes.indexOf('\n', start);
        const qsizetype next = nl < 0 ? bytes.size() : nl + 1;
        if (nl < 0)
            nl = bytes.size();
        QByteArrayView piece = bytes.sliced(start, nl - start);
        if (piece.endsWith('\r'))
            piece.chop(1);
        Line line = parseLine(utf8 ? QString::fromUtf8(piece) : gbk::Decode(piece));
        // Raw bytes are kept only for GBK input. Lines read as UTF-8 have none, so ToBytes encodes
        // them anew and the saved file is in one encoding throughout.
        if (!utf8) {
            line.raw = piece.toByteArray();
            line.hasRaw = true;
        }
        lines_.push_back(std::move(line));
        start = next;
    }
    reindex();
}

// Rebuilds everything from lines_, which invalidates pointers from findSection and findKey. A
// section runs from its header up to, but not including, the next header or the end. Keys above
// the first header stay in lines_ but cannot be looked up.
void TIniFile::reindex() {
    sections_.clear();
    sectionIndex_.clear();
    for (int i = 0; i < static_cast<int>(lines_.size()); ++i) {
        const Line& line = lines_[i];
        if (line.kind == Kind::Section) {
            if (!sections_.empty())
                sections_.back().end = i;
            Section s;
            s.name = line.name;
            s.header = i;
            sections_.push_back(std::move(s));
            // The first of duplicated sections is the one that counts.
            const QString f = fold(line.name);
            if (!sectionIndex_.contains(f))
                sectionIndex_.insert(f, static_cast<int>(sections_.size()) - 1);
        } else if (line.kind == Kind::Key && !sections_.empty()) {
            Section& s = sections_.back();
            const QString f = fold(line.name);
            // The first of duplicated keys wins, and keyOrder keeps its spelling.
            if (!s.keys.contains(f)) {
                s.keys.insert(f, i);
                s.keyOrder.append(line.name);
            }
        }
    }
    if (!sections_.empty())
        sections_.back().end = static_cast<int>(lines_.size());
}

const TIniFile::Section* TIniFile::findSection(const QString& section) const {
    const auto it = sectionIndex_.constFind(fold(section));
    return it == sectionIndex_.cend() ? nullptr : &sections_[*it];
}

const TIniFile::Line* TIniFile::findKey(const QString& section, const QString& key) const {
    const Section* s = findSection(section);
    if (!s)
        return nullptr;
    const auto it = s->keys.constFind(fold(key));
    return it == s->keys.cend() ? nullptr : &lines_[*it];
}

// The default stands in only for a missing key; "Key=" returns an empty string.
QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const {
    const Line* line = findKey(section, key);
    return line ? line->value : def;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const {
    const Line* line = findKey(section, key);
    if (!line)
        return def;
    return parseInteger(line->value).value_or(def);
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const {
    const Line* line = findKey(section, key);
    if (!line)
        return def;
    // Numbers are tried first, so "2" and "-1" count as true. Text that is neither a number nor
    // true or false gives the default.
    if (const auto v = parseInteger(line->value))
        return *v != 0;
    if (line->value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (line->value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    return def;
}

// Checks both names before touching anything, so a refused name leaves the data unchanged. When
// the save in changed() throws, the new value stays in memory.
void TIniFile::WriteString(const QString& section, const QString& key, const QString& value) {
    checkSectionName(section);
    checkKeyName(key);
    const QString v = storedValue(value);
    const Section* s = findSection(section);
    if (s) {
        const auto it = s->keys.constFind(fold(key));
        if (it != s->keys.cend()) {
            Line& line = lines_[*it];
            // Keep the spelling the file already uses for the key.
            line.text = line.name + QLatin1Char('=') + quotedForFile(v);
            line.value = v;
            // Without this, ToBytes would write the old bytes and the new value would be lost on
            // saving.
            line.hasRaw = false;
            line.raw.clear();
        } else {
            // After the last non-blank line of the section, so that a blank separator stays below.
            int pos = s->header + 1;
            // With the header at 0, a key at 1, a blank at 2 and the next header at 3, pos becomes
            // 2 and the new key goes above the blank.
            for (int i = s->header + 1; i < s->end; ++i)
                if (lines_[i].kind != Kind::Blank)
                    pos = i + 1;
            Line line = parseLine(key + QLatin1Char('=') + quotedForFile(v));
            lines_.insert(lines_.begin() + pos, std::move(line));
        }
    } else {
        // A blank line separates the new section from what precedes it; empty data gets none at
        // the top.
        if (!lines_.empty() && lines_.back().kind != Kind::Blank)
            lines_.push_back(parseLine(QString()));
        lines_.push_back(parseLine(QLatin1Char('[') + section + QLatin1Char(']')));
        lines_.push_back(parseLine(key + QLatin1Char('=') + quotedForFile(v)));
    }
    reindex();
    changed();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QStringList TIniFile::ReadSection(const QString& section) const {
    const Section* s = findSection(section);
    return s ? s->keyOrder : QStringList();
}

QStringList TIniFile::ReadSections() const {
    QStringList names;
    // Only the section that the index points to is listed, so [A], [B], [a] gives A and B.
    for (int k = 0; k < static_cast<int>(sections_.size()); ++k)
        if (sectionIndex_.value(fold(sections_[k].name)) == k)
            names.append(sections_[k].name);
    return names;
}

bool TIniFile::SectionExists(const QString& section) const { return findSection(section) != nullptr; }

bool TIniFile::ValueExists(const QString& section, const QString& key) const {
    return findKey(section, key) != nullptr;
}

void TIniFile::EraseSection(const QString& section) {
    const QString f = fold(section);
    bool any = false;
    // Removes duplicates as well, since otherwise the next one would take the erased section's
    // place. Going from the back keeps the stored positions of earlier sections valid until
    // reindex. Comments and blanks up to the next header go too.
    for (int k = static_cast<int>(sections_.size()) - 1; k >= 0; --k)
        if (fold(sections_[k].name) == f) {
            lines_.erase(lines_.begin() + sections_[k].header, lines_.begin() + sections_[k].end);
            any = true;
        }
    if (!any)
        return;
    reindex();
    changed();
}

void TIniFile::DeleteKey(const QString& section, const QString& key) {
    const Section* s = findSection(section);
    if (!s)
        return;
    const QString f = fold(key);
    bool any = false;
    // Every duplicate of the key in this section is removed, or a hidden one would become the
    // value. Erasing backwards leaves the indexes still to be visited unchanged.
    for (int i = s->end - 1; i > s->header; --i)
        if (lines_[i].kind == Kind::Key && fold(lines_[i].name) == f) {
            lines_.erase(lines_.begin() + i);
            any = true;
        }
    if (!any)
        return;
    reindex();
    changed();
}

// In write-through mode each effective edit replaces the file; otherwise edits wait for a call to
// UpdateFile.
void TIniFile::changed() {
    if (mode_ == Mode::WriteThrough && !fileName_.isEmpty())
        UpdateFile();
}

// Lines end in CRLF whatever the input used, the last one included, and no byte order mark is
// written.
QByteArray TIniFile::ToBytes() const {
    QByteArray out;
    for (const Line& line : lines_) {
        out += line.hasRaw ? line.raw : gbk::Encode(line.text);
        out += "\r\n";
    }
    return out;
}

void TIniFile::UpdateFile() {
    if (fileName_.isEmpty())
        throw std::logic_error("INI data without a file cannot be saved");
    if (unreadable_)
        throw std::runtime_error(
            QStringLiteral("无法读取配置文件“%1”，不能写入。").arg(fileName_).toStdString());
    // A settings file is written into a folder that is there, never one made for it.
    if (!QFileInfo(QFileInfo(fileName_).absolutePath()).isDir())
        throw std::runtime_error(QStringLiteral("无法写入配置文件“%1”：文件夹不存在").arg(fileName_).toStdString());
    try {
        // Error carries only its own message, so it is rethrown with the file name added.
        ReplaceFileContents(fileName_, ToBytes());
    } catch (const Error& e) {
        throw std::runtime_error(QStringLiteral("无法写入配置文件“%1”：%2").arg(fileName_, e.Message()).toStdString());
    }
}

} // namespace ruvo
