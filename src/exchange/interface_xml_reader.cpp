#include "interface_xml_reader.h"

#include "error.h"
#include "interface_fields.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <iconv.h>
#include <limits>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ruvo {

using namespace interface_fields;

namespace {

// GBK (read as GB18030) straight to UTF-8 for pugixml, without the detour through UTF-16 that would
// need four times the file's size. A byte that starts no character becomes U+FFFD, as in the codec.
QByteArray GbkToUtf8(QByteArrayView in) {
    QByteArray out;
    // GB18030 needs at most 1.5 UTF-8 bytes per input byte; a replacement character 3 per byte.
    out.resize(in.size() + in.size() / 2 + 16);
    iconv_t cd = iconv_open("UTF-8", "GB18030");
    if (cd == reinterpret_cast<iconv_t>(-1))
        throw std::runtime_error("iconv cannot convert GB18030 to UTF-8");
    const char* p = in.data();
    const char* const end = p + in.size();
    qsizetype used = 0;
    // ASCII is the same in both encodings and is copied; the converter gets the runs between. A run
    // ends before a byte that no multi-byte character holds (controls, blanks, quotes, "<", "=", ">"),
    // so that it is whole characters, or bytes that would be refused just the same in one long call.
    auto plain = [](unsigned char b) { return b < 0x30 || (b >= 0x3A && b < 0x40); };
    while (p < end) {
        const char* q = p;
        while (q < end && static_cast<unsigned char>(*q) < 0x80)
            ++q;
        if (q > p) {
            std::memcpy(out.data() + used, p, std::size_t(q - p));
            used += q - p;
            p = q;
        }
        if (p == end)
            break;
        while (q < end && !plain(static_cast<unsigned char>(*q)))
            ++q;
        char* ip = const_cast<char*>(p);
        size_t il = static_cast<size_t>(q - p);
        while (il > 0) {
            char* op = out.data() + used;
            size_t ol = static_cast<size_t>(out.size() - used);
            const size_t r = iconv(cd, &ip, &il, &op, &ol);
            used = op - out.data();
            if (r != static_cast<size_t>(-1))
                break;
            if (errno == E2BIG || out.size() - used < 3) {
                out.resize(out.size() + out.size() / 2 + 16);
                continue;
            }
            // EILSEQ, or EINVAL for a character cut off at the end of the run.
            std::memcpy(out.data() + used, "\xEF\xBF\xBD", 3);
            used += 3;
            ++ip;
            --il;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
        p = q;
        // The ASCII that follows needs as many bytes as it has, which the replacements may have used.
        if (out.size() - used < end - p)
            out.resize(used + (end - p) + (end - p) / 2 + 16);
    }
    iconv_close(cd);
    out.truncate(used);
    return out;
}

bool SameAsciiName(const char* a, const char* b) {
    for (;; ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
        if (x == 0)
            return true;
    }
}

QString AttributeText(const char* utf8) {
    const QString s = QString::fromUtf8(utf8);
    return std::strchr(utf8, '&') ? DecodeInterfaceEntities(s) : s;
}

// Reads every attribute of the table; names ignore case and the first of two equal names counts.
template <class T>
void ReadFields(pugi::xml_node node, std::span<const Field<T>> fields, T& out) {
    static_assert(sizeof(unsigned long long) * 8 >= 64);
    unsigned long long seen = 0;
    // Files write the attributes in the order of the table: the search starts after the last one found.
    // No two names of a table are equal, so where it starts changes nothing else.
    std::size_t next = 0;
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        const char* name = a.name();
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::size_t i = (next + k) % fields.size();
            if (!SameAsciiName(name, fields[i].name))
                continue;
            next = i + 1;
            const unsigned long long bit = 1ull << i;
            if (!(seen & bit)) {
                seen |= bit;
                if (fields[i].text)
                    out.*(fields[i].text) = AttributeText(a.value());
                else
                    out.*(fields[i].optional) = AttributeText(a.value());
            }
            break;
        }
    }
}

pugi::xml_node FirstElement(pugi::xml_node parent) {
    pugi::xml_node n = parent.first_child();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

pugi::xml_node NextElement(pugi::xml_node node) {
    pugi::xml_node n = node.next_sibling();
    while (n && n.type() != pugi::node_element)
        n = n.next_sibling();
    return n;
}

// A section directly under the root: the first of that name.
pugi::xml_node TopSection(pugi::xml_node root, const char* name) { return root.child(name); }

// A sub-section: the last of that name.
pugi::xml_node SubSection(pugi::xml_node parent, const char* name) {
    pugi::xml_node found;
    if (!parent)
        return found;
    for (pugi::xml_node n = FirstElement(parent); n; n = NextElement(n))
        if (std::strcmp(n.name(), name) == 0)
            found = n;
    return found;
}

// The number of element children: rows are counted before they are read, so that their vector is
// allocated once.
std::size_t ElementCount(pugi::xml_node parent) {
    std::size_t n = 0;
    for (pugi::xml_node c = FirstElement(parent); c; c = NextElement(c))
        ++n;
    return n;
}

// Drops the elements of a section once they are read: their memory goes back while the rows of the
// model grow, so that the parsed tree and the model are not both held whole. The section itself stays,
// for the lookups of the sections after it.
void Release(pugi::xml_node section) {
    while (pugi::xml_node c = section.last_child())
        section.remove_child(c);
}

template <class T>
std::vector<T> ReadItems(pugi::xml_node section, std::span<const Field<T>> fields) {
    std::vector<T> items;
    items.reserve(ElementCount(section));
    for (pugi::xml_node n = FirstElement(section); n; n = NextElement(n))
        ReadFields(n, fields, items.emplace_back());
    Release(section);
    return items;
}

// Every element below `section` in document order with its depth (1 for the section's children),
// walked without recursion so that deep nesting cannot exhaust the stack.
template <class Fn>
void PreOrder(pugi::xml_node section, Fn&& visit) {
    if (!section)
        return;
    pugi::xml_node n = FirstElement(section);
    int depth = 1;
    while (n) {
        visit(n, depth);
        if (pugi::xml_node child = FirstElement(n)) {
            n = child;
            ++depth;
            continue;
        }
        for (;;) {
            if (pugi::xml_node next = NextElement(n)) {
                n = next;
                break;
            }
            n = n.parent();
            --depth;
            if (n == section) {
                n = pugi::xml_node();
                break;
            }
        }
    }
}

std::vector<PricedRow> ReadPriced(pugi::xml_node section, const PricedNames& names) {
    std::vector<PricedRow> rows;
    std::size_t count = 0;
    PreOrder(section, [&](pugi::xml_node, int) { ++count; });
    rows.reserve(count);
    PreOrder(section, [&](pugi::xml_node n, int depth) {
        PricedRow& row = rows.emplace_back();
        row.depth = depth;
        if (std::strcmp(n.name(), names.title) == 0) {
            row.kind = PricedRowKind::Title;
            ReadFields(n, PricedTitleFields(), row);
        } else {
            row.kind = std::strcmp(n.name(), names.norm) == 0 ? PricedRowKind::Norm : PricedRowKind::Item;
            ReadFields(n, PricedItemFields(), row);
        }
    });
    Release(section);
    return rows;
}

std::vector<LevelRow> ReadLevels(pugi::xml_node section, std::span<const Field<LevelRow>> fields) {
    std::vector<LevelRow> rows;
    PreOrder(section, [&](pugi::xml_node n, int depth) {
        LevelRow& row = rows.emplace_back();
        row.depth = depth - 1;
        ReadFields(n, fields, row);
    });
    Release(section);
    return rows;
}

std::vector<LaborRow> ReadLabor(pugi::xml_node section) {
    std::vector<LaborRow> rows;
    for (pugi::xml_node n = FirstElement(section); n; n = NextElement(n)) {
        ReadFields(n, LaborFields(), rows.emplace_back());
        for (pugi::xml_node c = FirstElement(n); c; c = NextElement(c)) {
            LaborRow& row = rows.emplace_back();
            row.depth = 1;
            ReadFields(c, LaborFields(), row);
        }
    }
    Release(section);
    return rows;
}

std::vector<CompositionEntry> ReadCompositions(pugi::xml_node section, const char* keyName) {
    std::vector<CompositionEntry> entries;
    entries.reserve(ElementCount(section));
    // The largest sections: every entry goes as soon as it is read.
    for (pugi::xml_node n = FirstElement(section), next; n; n = next) {
        next = NextElement(n);
        CompositionEntry& entry = entries.emplace_back();
        entry.rows.reserve(ElementCount(n));
        for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute())
            if (SameAsciiName(a.name(), keyName)) {
                entry.key = AttributeText(a.value());
                break;
            }
        for (pugi::xml_node c = FirstElement(n); c; c = NextElement(c)) {
            const char* name = c.name();
            if (std::strcmp(name, "NormResourceItem") == 0 || std::strcmp(name, "ListResourceItem") == 0) {
                ReadFields(c, CompositionResourceFields(), entry.rows.emplace_back());
            } else if (std::strcmp(name, "NormRateItem") == 0 || std::strcmp(name, "ListRateItem") == 0) {
                CompositionRow& row = entry.rows.emplace_back();
                row.rate = true;
                ReadFields(c, CompositionRateFields(), row);
            }
        }
        section.remove_child(n);
    }
    Release(section);
    return entries;
}

QString ParseProblem(pugi::xml_parse_status status) {
    switch (status) {
    case pugi::status_no_document_element:
        return QStringLiteral("没有根元素");
    case pugi::status_bad_pi:
        return QStringLiteral("声明或处理指令不完整");
    case pugi::status_bad_comment:
        return QStringLiteral("注释不完整");
    case pugi::status_bad_cdata:
        return QStringLiteral("CDATA 段不完整");
    case pugi::status_bad_doctype:
        return QStringLiteral("文档类型声明不完整");
    case pugi::status_bad_pcdata:
        return QStringLiteral("文本内容不完整");
    case pugi::status_bad_start_element:
        return QStringLiteral("开始标记不完整");
    case pugi::status_bad_attribute:
        return QStringLiteral("属性不完整（缺少等号或引号）");
    case pugi::status_bad_end_element:
        return QStringLiteral("结束标记不完整");
    case pugi::status_end_element_mismatch:
        return QStringLiteral("结束标记与开始标记不配对（文件可能被截断）");
    case pugi::status_out_of_memory:
        return QStringLiteral("内存不足");
    default:
        return QStringLiteral("无法解析");
    }
}

// Where parsing stopped: line and column in characters, counted on a fresh transcoding because the
// parser has written into its own buffer.
void LineAndColumn(QByteArrayView gbk, std::ptrdiff_t offset, qint64& line, qint64& column) {
    const QByteArray utf8 = GbkToUtf8(gbk);
    const qsizetype end = std::clamp<qsizetype>(offset, 0, utf8.size());
    line = 1;
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < end; ++i)
        if (utf8[i] == '\n') {
            ++line;
            lineStart = i + 1;
        }
    column = 1;
    for (qsizetype i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++column;
}

// The path of the element where the partial tree ends: the innermost element still open or the last
// one closed before the fault.
QString LastElementPath(const pugi::xml_document& doc) {
    QString path;
    for (pugi::xml_node n = doc; n;) {
        pugi::xml_node last;
        for (pugi::xml_node c = n.last_child(); c; c = c.previous_sibling())
            if (c.type() == pugi::node_element) {
                last = c;
                break;
            }
        if (!last)
            break;
        if (!path.isEmpty())
            path += u'/';
        path += QString::fromUtf8(last.name());
        n = last;
    }
    return path;
}

QString DisplayName(const QString& sourceName) {
    return sourceName.isEmpty() ? QStringLiteral("接口文件") : QStringLiteral("接口文件“%1”").arg(sourceName);
}

} // namespace

QString DecodeInterfaceEntities(QStringView text) {
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        const qsizetype amp = text.indexOf(u'&', i);
        if (amp < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, amp - i);
        const qsizetype semi = text.indexOf(u';', amp + 1);
        if (semi < 0) {
            out += text.mid(amp);
            break;
        }
        const QStringView token = text.mid(amp + 1, semi - amp - 1);
        int ch = -1;
        if (token == u"amp")
            ch = '&';
        else if (token == u"lt")
            ch = '<';
        else if (token == u"gt")
            ch = '>';
        else if (token == u"apos")
            ch = '\'';
        else if (token == u"quot")
            ch = '"';
        else if (token.size() >= 2 && token[0] == u'#') {
            const bool hex = token[1] == u'x';
            const QStringView digits = token.mid(hex ? 2 : 1);
            int value = 0;
            bool ok = !digits.isEmpty();
            for (QChar c : digits) {
                int d;
                if (c >= u'0' && c <= u'9')
                    d = c.unicode() - u'0';
                else if (hex && c >= u'a' && c <= u'f')
                    d = c.unicode() - u'a' + 10;
                else if (hex && c >= u'A' && c <= u'F')
                    d = c.unicode() - u'A' + 10;
                else {
                    ok = false;
                    break;
                }
                value = std::min(value * (hex ? 16 : 10) + d, 0x10000); // large enough to be refused
            }
            if (ok && value < 255)
                ch = value;
        }
        if (ch >= 0)
            out += QChar(static_cast<char16_t>(ch));
        else
            out += text.mid(amp, semi - amp + 1);
        i = semi + 1;
    }
    return out;
}

std::optional<double> ReadNumber(QStringView text) {
    const QStringView t = text.trimmed();
    std::string s;
    s.reserve(static_cast<std::size_t>(t.size()));
    for (QChar c : t) {
        if (c.unicode() >= 0x80)
            return std::nullopt;
        s += static_cast<char>(c.unicode());
    }
    // Plain decimal text: sign, digits with an optional point, an optional exponent.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    std::size_t digits = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.')
        for (++i; i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]));)
            ++i, ++digits;
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        const std::size_t e = i;
        while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
            ++i;
        if (i == e)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no plus sign.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

std::optional<qint32> ReadInteger(QStringView text) {
    const QStringView t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negative = t[i++] == u'-';
    if (i == t.size())
        return std::nullopt;
    qint64 v = 0;
    for (; i < t.size(); ++i) {
        if (t[i] < u'0' || t[i] > u'9')
            return std::nullopt;
        v = v * 10 + (t[i].unicode() - u'0');
        if (v > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

bool ReadTruth(QStringView text) {
    if (const auto n = ReadNumber(text))
        return *n != 0;
    return text.compare(u"True", Qt::CaseInsensitive) == 0;
}

namespace {

// What the parser would build from a text: elements, attributes and the deepest nesting, counted in
// one pass over the markup before anything is built.
struct MarkupCount {
    qint64 elements = 0;
    qint64 attributes = 0;
    int depth = 0;
};

MarkupCount CountMarkup(QByteArrayView text, int depthLimit) {
    MarkupCount c;
    int depth = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    auto skipPast = [&](const char* marker, std::size_t n) {
        const std::string_view rest(p, std::size_t(end - p));
        const std::size_t at = rest.find(std::string_view(marker, n));
        p = at == std::string_view::npos ? end : p + at + n;
    };
    while (p < end) {
        p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
        if (!p)
            break;
        ++p;
        if (p >= end)
            break;
        if (*p == '/') {
            --depth;
            skipPast(">", 1);
        } else if (*p == '?') {
            skipPast("?>", 2);
        } else if (*p == '!') {
            if (end - p >= 3 && p[1] == '-' && p[2] == '-')
                skipPast("-->", 3);
            else if (end - p >= 8 && std::memcmp(p, "![CDATA[", 8) == 0)
                skipPast("]]>", 3);
            else
                skipPast(">", 1);
        } else {
            ++c.elements;
            c.depth = std::max(c.depth, ++depth);
            if (c.depth > depthLimit)
                return c;
            char last = 0;
            for (; p < end; ++p) {
                if (*p == '"' || *p == '\'') {
                    // Nothing inside a value counts: straight to its closing quote.
                    const void* close = std::memchr(p + 1, *p, std::size_t(end - p - 1));
                    if (!close) {
                        p = end;
                        break;
                    }
                    last = *p;
                    p = static_cast<const char*>(close);
                    continue;
                } else if (*p == '=') {
                    ++c.attributes;
                } else if (*p == '>') {
                    if (last == '/')
                        --depth;
                    ++p;
                    break;
                }
                if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                    last = *p;
            }
        }
    }
    return c;
}

} // namespace

void CheckInterfaceMarkup(QByteArrayView text, const QString& sourceName) {
    const MarkupCount c = CountMarkup(text, kMaxInterfaceDepth);
    if (c.depth > kMaxInterfaceDepth)
        throw Error(QStringLiteral("%1的元素嵌套超过 %2 层，无法读取。").arg(DisplayName(sourceName)).arg(kMaxInterfaceDepth));
    // The parsed tree takes about 64 bytes per element and 40 per attribute: more markup than a few
    // times the file's size in that is no interface data, only a way to exhaust the memory.
    const qint64 limit = std::min<qint64>(kMaxInterfaceElements, text.size() / 16 + 100000);
    if (c.elements > limit)
        throw Error(QStringLiteral("%1的元素过多（%2 个），无法读取：这个大小的接口文件最多 %3 个元素。")
                        .arg(DisplayName(sourceName))
                        .arg(c.elements)
                        .arg(limit));
    const qint64 attributeLimit = text.size() / 8 + 100000;
    if (c.attributes > attributeLimit)
        throw Error(QStringLiteral("%1的属性过多（%2 个），无法读取：这个大小的接口文件最多 %3 个属性。")
                        .arg(DisplayName(sourceName))
                        .arg(c.attributes)
                        .arg(attributeLimit));
}

namespace {
InterfaceDocument Parse(QByteArrayView bytes, const QString& sourceName, bool outlineOnly,
                        QByteArray* owner = nullptr, const QString& path = {});
InterfaceDocument ReadFile(const QString& path, bool outlineOnly, const QString& shownName);

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool NameStart(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x80 || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
}
bool NameChar(char c) { return NameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// The outline read straight from the file's bytes, without converting or parsing the whole file, for
// files of the usual shape: an XML declaration, then elements with quoted attributes, text and blanks.
// It accepts only what the parser accepts as well (markup characters are ASCII in GBK and in UTF-8,
// and a GBK character never holds one), and gives up on anything else - a comment, CDATA, a doctype,
// a processing instruction inside, a tag it does not read, markup beyond the bounds for the file's
// size -, leaving that file to the parser, which also words the error of a file that is not well-formed.
std::optional<InterfaceDocument> QuickOutline(QByteArrayView bytes) {
    const char* const end = bytes.data() + bytes.size();
    const char* p = bytes.data();
    if (std::memchr(p, 0, std::size_t(bytes.size())))
        return std::nullopt;
    auto skipBlanks = [&] {
        while (p < end && Blank(*p))
            ++p;
    };
    auto name = [&]() -> std::string_view {
        if (p >= end || !NameStart(*p))
            return {};
        const char* start = p++;
        while (p < end && NameChar(*p))
            ++p;
        return {start, std::size_t(p - start)};
    };
    skipBlanks();
    if (end - p > 5 && std::memcmp(p, "<?xml", 5) == 0 && Blank(p[5])) {
        const std::string_view rest(p, std::size_t(end - p));
        const std::size_t close = rest.find("?>");
        if (close == std::string_view::npos)
            return std::nullopt;
        p += close + 2;
        skipBlanks();
    }
    InterfaceDocument d;
    std::vector<std::string_view> open; // the names of the elements not yet closed
    qint64 elements = 0, attributes = 0;
    bool rootSeen = false, inAttributeTable = false;
    std::string_view attributeTag; // the start tag of the first element of the first AttributeTable
    for (;;) {
        if (rootSeen && open.empty()) {
            skipBlanks();
            if (p != end)
                return std::nullopt;
            break;
        }
        if (p >= end)
            return std::nullopt;
        if (*p != '<') {
            if (open.empty())
                return std::nullopt;
            p = static_cast<const char*>(std::memchr(p, '<', std::size_t(end - p)));
            if (!p)
                return std::nullopt;
            continue;
        }
        const char* tag = p++;
        if (p < end && *p == '/') {
            ++p;
            const std::string_view n = name();
            if (n.empty() || open.empty() || n != open.back())
                return std::nullopt;
            skipBlanks();
            if (p >= end || *p != '>')
                return std::nullopt;
            ++p;
            if (open.size() == 2)
                inAttributeTable = false;
            open.pop_back();
            continue;
        }
        const std::string_view n = name();
        if (n.empty())
            return std::nullopt;
        ++elements;
        bool empty = false;
        for (;;) {
            const char* before = p;
            skipBlanks();
            if (p >= end)
                return std::nullopt;
            if (*p == '>') {
                ++p;
                break;
            }
            if (*p == '/') {
                if (p + 1 >= end || p[1] != '>')
                    return std::nullopt;
                p += 2;
                empty = true;
                break;
            }
            // An attribute: blanks before it, a name, "=", a quoted value.
            if (p == before || name().empty())
                return std::nullopt;
            skipBlanks();
            if (p >= end || *p != '=')
                return std::nullopt;
            ++p;
            skipBlanks();
            if (p >= end || (*p != '"' && *p != '\''))
                return std::nullopt;
            const void* close = std::memchr(p + 1, *p, std::size_t(end - p - 1));
            if (!close)
                return std::nullopt;
            p = static_cast<const char*>(close) + 1;
            ++attributes;
        }
        const std::size_t depth = open.size() + 1;
        if (depth > std::size_t(kMaxInterfaceDepth))
            return std::nullopt;
        rootSeen = true;
        if (depth == 2) {
            if (n == "AttributeTable" && !d.hasAttributeTable) {
                d.hasAttributeTable = true;
                inAttributeTable = !empty;
            }
            d.hasBasicInforTable = d.hasBasicInforTable || n == "BasicInforTable";
            d.hasConstructionTable = d.hasConstructionTable || n == "ConstructionTable";
            d.hasResourceTable = d.hasResourceTable || n == "ResourceTable";
        } else if (depth == 3 && inAttributeTable && attributeTag.empty()) {
            attributeTag = std::string_view(tag, std::size_t(p - tag));
        }
        if (!empty)
            open.push_back(n);
    }
    // The bounds of CheckInterfaceMarkup, which are larger for the converted text: within them here,
    // within them there.
    if (elements > std::min<qint64>(kMaxInterfaceElements, bytes.size() / 16 + 100000) ||
        attributes > bytes.size() / 8 + 100000)
        return std::nullopt;
    if (!attributeTag.empty()) {
        // The tag alone, closed, converted and read as the parser reads it in the whole file.
        QByteArray alone(attributeTag.data(), qsizetype(attributeTag.size()));
        if (!alone.endsWith("/>"))
            alone.insert(alone.size() - 1, '/');
        QByteArray utf8 = GbkToUtf8(alone);
        pugi::xml_document doc;
        const unsigned options = pugi::parse_minimal | pugi::parse_eol | pugi::parse_wconv_attribute;
        if (!doc.load_buffer_inplace(utf8.data(), std::size_t(utf8.size()), options, pugi::encoding_utf8))
            return std::nullopt;
        ReadFields(doc.document_element(), AttributeFields(), d.attributes.emplace());
    }
    return d;
}

} // namespace

InterfaceDocument ParseInterfaceXml(QByteArrayView bytes, const QString& sourceName) {
    return Parse(bytes, sourceName, false);
}

InterfaceDocument ReadInterfaceXml(const QString& path, const QString& shownName) {
    return ReadFile(path, false, shownName);
}

InterfaceDocument ReadInterfaceOutline(const QString& path, const QString& shownName) {
    return ReadFile(path, true, shownName);
}

InterfaceDocument ParseInterfaceOutline(QByteArrayView bytes, const QString& sourceName) {
    if (bytes.size() <= kMaxInterfaceFileBytes)
        if (std::optional<InterfaceDocument> quick = QuickOutline(bytes))
            return std::move(*quick);
    return Parse(bytes, sourceName, true);
}

namespace {

// `owner`, when given, holds `bytes`, read from `path`: it is emptied once the text is converted, and
// a message that needs the original text reads the file again.
InterfaceDocument Parse(QByteArrayView bytes, const QString& sourceName, bool outlineOnly, QByteArray* owner,
                        const QString& path) {
    if (bytes.size() > kMaxInterfaceFileBytes)
        throw Error(QStringLiteral("%1过大（%2 字节），无法读取：接口文件最大为 %3 字节。")
                        .arg(DisplayName(sourceName))
                        .arg(bytes.size())
                        .arg(kMaxInterfaceFileBytes));

    // The body is GBK whatever the declaration says; the parser is told the bytes are UTF-8 and
    // ignores the declared encoding.
    QByteArray utf8 = GbkToUtf8(bytes);
    if (owner) {
        owner->clear();
        bytes = {};
    }
    auto original = [&]() -> QByteArray {
        if (!owner)
            return bytes.toByteArray();
        QFile again(path);
        return again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
    };
    // The parser passes over text before the first markup; here that means bytes that are not XML.
    for (qsizetype i = 0; i < utf8.size() && utf8[i] != '<'; ++i)
        if (utf8[i] != ' ' && utf8[i] != '\t' && utf8[i] != '\r' && utf8[i] != '\n')
            throw Error(QStringLiteral("%1不是有效的 XML：开头不是 XML 标记（第 1 行第 %2 列）。")
                            .arg(DisplayName(sourceName))
                            .arg(QString::fromUtf8(utf8.left(i)).size() + 1));
    CheckInterfaceMarkup(utf8, sourceName);
    pugi::xml_document doc;
    const unsigned options = pugi::parse_minimal | pugi::parse_eol | pugi::parse_wconv_attribute;
    const pugi::xml_parse_result r =
        doc.load_buffer_inplace(utf8.data(), static_cast<std::size_t>(utf8.size()), options, pugi::encoding_utf8);
    if (!r) {
        qint64 line = 0, column = 0;
        LineAndColumn(original(), r.offset, line, column);
        const QString element = LastElementPath(doc);
        throw Error(QStringLiteral("%1不是有效的 XML：%2（第 %3 行第 %4 列%5）。")
                        .arg(DisplayName(sourceName), ParseProblem(r.status))
                        .arg(line)
                        .arg(column)
                        .arg(element.isEmpty() ? QString() : QStringLiteral("，元素 %1").arg(element)));
    }

    // The parser is lenient about what stands beside the root; the format has one root and nothing else.
    pugi::xml_node root;
    for (pugi::xml_node n = doc.first_child(); n; n = n.next_sibling()) {
        const bool element = n.type() == pugi::node_element;
        if (element && !root) {
            root = n;
            continue;
        }
        if (element) {
            qint64 line = 0, column = 0;
            LineAndColumn(original(), n.offset_debug(), line, column);
            throw Error(QStringLiteral("%1不是有效的 XML：%2（第 %3 行第 %4 列）。")
                            .arg(DisplayName(sourceName), QStringLiteral("根元素“%1”之后还有元素“%2”")
                                                              .arg(QString::fromUtf8(root.name()),
                                                                   QString::fromUtf8(n.name())))
                            .arg(line)
                            .arg(column));
        }
    }
    InterfaceDocument d;

    const pugi::xml_node attributeTable = TopSection(root, "AttributeTable");
    d.hasAttributeTable = bool(attributeTable);
    if (const pugi::xml_node first = FirstElement(attributeTable))
        ReadFields(first, AttributeFields(), d.attributes.emplace());
    if (outlineOnly) {
        d.hasBasicInforTable = bool(TopSection(root, "BasicInforTable"));
        d.hasConstructionTable = bool(TopSection(root, "ConstructionTable"));
        d.hasResourceTable = bool(TopSection(root, "ResourceTable"));
        return d;
    }

    const pugi::xml_node basic = TopSection(root, "BasicInforTable");
    d.hasBasicInforTable = bool(basic);
    d.basicInfor = ReadItems(basic, BasicInforFields());
    d.rateSets = ReadItems(TopSection(root, "RateSetBBTable"), RateSetFields());

    const pugi::xml_node construction = TopSection(root, "ConstructionTable");
    d.hasConstructionTable = bool(construction);
    for (PricedSectionId id :
         {PricedSectionId::Construc, PricedSectionId::Electromechanica, PricedSectionId::Metal}) {
        const PricedNames& names = PricedSectionNames(id);
        d.Priced(id) = ReadPriced(SubSection(construction, names.section), names);
    }
    const PricedNames& measures = PricedSectionNames(PricedSectionId::MeasureProject);
    d.Priced(PricedSectionId::MeasureProject) = ReadPriced(TopSection(root, measures.section), measures);

    d.otherProjects = ReadLevels(TopSection(root, "OtherProjectTable"), OtherProjectFields());
    d.sporadicWork = ReadLevels(TopSection(root, "SporadicWorkProjectTable"), SporadicWorkFields());
    d.costs = ReadLevels(TopSection(root, "CostTable"), CostFields());

    const pugi::xml_node resources = TopSection(root, "ResourceTable");
    d.hasResourceTable = bool(resources);
    d.primaryMaterials = ReadItems(SubSection(resources, "PrimaryMaterialTable"), PrimaryMaterialFields());
    d.resourceSums = ReadItems(SubSection(resources, "ResourceSumTable"), ResourceSumFields());
    d.biddingMaterials = ReadItems(SubSection(resources, "BiddingMaterialTable"), BiddingMaterialFields());
    d.biddingMachines = ReadItems(SubSection(resources, "BiddingMachineTable"), BiddingMachineFields());
    const pugi::xml_node concrete = SubSection(resources, "ConcreteTable");
    d.concreteList = ReadItems(SubSection(concrete, "ConcreteList"), ConcreteListFields());
    d.concreteMaterials = ReadItems(SubSection(concrete, "ConcreteMaterial"), ConcreteMaterialFields());
    const pugi::xml_node machinery = SubSection(resources, "ConstructionMachineryTable");
    d.machineryList = ReadItems(SubSection(machinery, "ConstructionMachineryList"), MachineryListFields());
    d.machineryMaterials = ReadItems(SubSection(machinery, "CMMPU"), MachineryMaterialFields());
    const pugi::xml_node ewwbb = SubSection(resources, "EWWBBTable");
    d.windPrices = ReadItems(SubSection(ewwbb, "WindPriceTable"), EnergyPriceFields());
    d.waterPrices = ReadItems(SubSection(ewwbb, "WaterPriceTable"), EnergyPriceFields());
    d.electricityPrices = ReadItems(SubSection(ewwbb, "ElectrovalenceTable"), EnergyPriceFields());
    d.ballastPrices = ReadItems(SubSection(ewwbb, "BallastPriceTable"), BallastPriceFields());
    d.ballastList = ReadItems(SubSection(ewwbb, "BallastListTable"), BallastListFields());
    d.labor = ReadLabor(SubSection(resources, "LaborTable"));

    d.norms = ReadCompositions(TopSection(root, "NormTable"), "DEID");
    d.lists = ReadCompositions(TopSection(root, "ListTable"), "Variant");
    return d;
}

InterfaceDocument ReadFile(const QString& path, bool outlineOnly, const QString& shownName) {
    const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("无法打开接口文件“%1”：%2").arg(path, f.errorString()));
    if (f.size() > kMaxInterfaceFileBytes)
        throw Error(QStringLiteral("%1过大（%2 字节），无法读取：接口文件最大为 %3 字节。")
                        .arg(DisplayName(name))
                        .arg(f.size())
                        .arg(kMaxInterfaceFileBytes));
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        throw Error(QStringLiteral("无法读取接口文件“%1”：%2").arg(path, f.errorString()));
    f.close();
    if (outlineOnly)
        if (std::optional<InterfaceDocument> quick = QuickOutline(bytes))
            return std::move(*quick);
    return Parse(bytes, name, outlineOnly, &bytes, path);
}

} // namespace

InterfaceLookup::InterfaceLookup(const InterfaceDocument& doc) : doc_(doc) {
    for (int i = 0; i < int(doc.lists.size()); ++i)
        lists_.insert(doc.lists[i].key, i); // the last entry of a key counts
    for (int i = 0; i < int(doc.norms.size()); ++i)
        norms_.insert(ReadInteger(doc.norms[i].key).value_or(0), i);
    for (int i = 0; i < int(doc.resourceSums.size()); ++i)
        if (!resources_.contains(doc.resourceSums[i].Code)) // the first item of a code counts
            resources_.insert(doc.resourceSums[i].Code, i);
}

const CompositionEntry* InterfaceLookup::ListEntry(const QString& variable) const {
    const auto it = lists_.constFind(variable);
    return it == lists_.cend() ? nullptr : &doc_.lists[*it];
}

const CompositionEntry* InterfaceLookup::NormEntry(const QString& deid) const {
    const auto it = norms_.constFind(ReadInteger(deid).value_or(0));
    return it == norms_.cend() ? nullptr : &doc_.norms[*it];
}

const ResourceSumItem* InterfaceLookup::ResourceSum(const QString& code) const {
    const auto it = resources_.constFind(code);
    return it == resources_.cend() ? nullptr : &doc_.resourceSums[*it];
}

} // namespace ruvo
