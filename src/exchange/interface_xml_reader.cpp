#include "interface_xml_reader.h"

#include "error.h"
#include "interface_fields.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <functional>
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

bool SameAsciiName(std::string_view a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size(); ++i, ++b) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(*b);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y || y == 0)
            return false;
    }
    return *b == 0;
}

QString AttributeText(std::string_view utf8) {
    const QString s = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    return utf8.find('&') != std::string_view::npos ? DecodeInterfaceEntities(s) : s;
}

// The characters of markup as the parser tells them apart: blanks, the first character of a name, the
// others of a name (every byte of a multi-byte character counts as a letter).
enum : std::uint8_t { kBlank = 1, kNameStart = 2, kNameChar = 4 };
constexpr std::array<std::uint8_t, 256> kCharClass = [] {
    std::array<std::uint8_t, 256> c{};
    for (int b : {' ', '\t', '\r', '\n'})
        c[std::size_t(b)] = kBlank;
    for (int b = 0; b < 256; ++b) {
        const bool start = b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || b == '_' || b == ':';
        if (start)
            c[std::size_t(b)] = kNameStart | kNameChar;
        else if ((b >= '0' && b <= '9') || b == '-' || b == '.')
            c[std::size_t(b)] = kNameChar;
    }
    return c;
}();
inline bool Blank(char c) { return kCharClass[static_cast<unsigned char>(c)] & kBlank; }
inline bool NameStart(char c) { return kCharClass[static_cast<unsigned char>(c)] & kNameStart; }
inline bool NameChar(char c) { return kCharClass[static_cast<unsigned char>(c)] & kNameChar; }

// The two ways the elements of a file are held while it is read - the parser's tree, and the light
// tree of a file of the usual shape - behind one small interface, so that one set of readers serves
// both and both read alike.
class PugiNode {
public:
    PugiNode() = default;
    explicit PugiNode(pugi::xml_node n) : n_(n) {}
    explicit operator bool() const { return bool(n_); }
    bool operator==(const PugiNode& o) const { return n_ == o.n_; }
    std::string_view Name() const { return n_.name(); }
    PugiNode FirstElement() const { return Element(n_.first_child()); }
    PugiNode NextElement() const { return Element(n_.next_sibling()); }
    PugiNode Parent() const { return PugiNode(n_.parent()); }
    // fn(name, value) for every attribute in order; the parser has already turned blanks and line
    // breaks in values into spaces.
    template <class Fn>
    void Attributes(Fn&& fn) const {
        for (pugi::xml_attribute a = n_.first_attribute(); a; a = a.next_attribute())
            if (fn(std::string_view(a.name()), [v = a.value()] { return AttributeText(v); }))
                return;
    }
    // Drops the elements below once they are read: their memory goes back while the rows of the
    // model grow, so that the parsed tree and the model are not both held whole.
    void Release() const {
        pugi::xml_node n = n_; // a handle: the tree is the document's
        while (pugi::xml_node c = n.last_child())
            n.remove_child(c);
    }
    void Remove(PugiNode child) const {
        pugi::xml_node n = n_;
        n.remove_child(child.n_);
    }

private:
    static PugiNode Element(pugi::xml_node n) {
        while (n && n.type() != pugi::node_element)
            n = n.next_sibling();
        return PugiNode(n);
    }
    pugi::xml_node n_;
};

// The elements of a well-formed file of the usual shape (an XML declaration, elements with quoted
// attributes, text and blanks): where each start tag stands and how they nest, 16 bytes an element;
// names and attributes are read from the text when they are asked for. It takes only what the parser
// takes as well (markup characters are ASCII in GBK and UTF-8, and no multi-byte character holds one)
// and gives up on anything else - a comment, CDATA, a doctype, a processing instruction inside, a tag
// it does not read, nesting beyond the bound - which leaves that file to the parser.
class LightTree {
public:
    static constexpr std::uint32_t kNone = 0xFFFFFFFFu;
    struct Node {
        std::uint32_t tag, first = kNone, next = kNone, parent = kNone;
    };

    static std::optional<LightTree> Build(std::string_view text) {
        if (text.size() >= kNone || text.find('\0') != std::string_view::npos)
            return std::nullopt;
        LightTree t;
        t.text_ = text;
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* p = begin;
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
            const std::size_t close = std::string_view(p, std::size_t(end - p)).find("?>");
            if (close == std::string_view::npos)
                return std::nullopt;
            p += close + 2;
            skipBlanks();
        }
        struct Open {
            std::uint32_t node;
            std::string_view name;
            std::uint32_t lastChild = kNone;
        };
        std::vector<Open> open; // the elements not yet closed
        t.nodes_.reserve(text.size() / 256);
        bool rootSeen = false;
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
                if (n.empty() || open.empty() || n != open.back().name)
                    return std::nullopt;
                skipBlanks();
                if (p >= end || *p != '>')
                    return std::nullopt;
                ++p;
                open.pop_back();
                continue;
            }
            const std::string_view elementName = name();
            if (elementName.empty())
                return std::nullopt;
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
                ++t.attributes_;
            }
            if (open.size() + 1 > std::size_t(kMaxInterfaceDepth))
                return std::nullopt;
            const auto index = std::uint32_t(t.nodes_.size());
            Node node{std::uint32_t(tag - begin)};
            if (!open.empty()) {
                Open& parent = open.back();
                node.parent = parent.node;
                if (parent.lastChild == kNone)
                    t.nodes_[parent.node].first = index;
                else
                    t.nodes_[parent.lastChild].next = index;
                parent.lastChild = index;
            }
            t.nodes_.push_back(node);
            rootSeen = true;
            if (!empty)
                open.push_back({index, elementName});
        }
        return t;
    }

    std::size_t ElementCount() const { return nodes_.size(); }
    std::size_t AttributeCount() const { return attributes_; }
    const Node& At(std::uint32_t i) const { return nodes_[i]; }
    std::string_view Text() const { return text_; }

    std::string_view Name(std::uint32_t i) const {
        const char* p = text_.data() + nodes_[i].tag + 1;
        const char* const end = text_.data() + text_.size();
        const char* start = p;
        while (p < end && NameChar(*p))
            ++p;
        return {start, std::size_t(p - start)};
    }

    // fn(name, value) for the attributes of the start tag of node i, as long as fn returns false.
    template <class Fn>
    void Attributes(std::uint32_t i, Fn&& fn) const {
        const char* p = text_.data() + nodes_[i].tag + 1;
        while (NameChar(*p))
            ++p;
        for (;;) {
            while (Blank(*p))
                ++p;
            if (*p == '>' || *p == '/')
                return;
            const char* start = p;
            while (NameChar(*p))
                ++p;
            const std::string_view attribute(start, std::size_t(p - start));
            while (Blank(*p))
                ++p;
            ++p; // "="
            while (Blank(*p))
                ++p;
            const char quote = *p++;
            const char* value = p;
            p = static_cast<const char*>(std::memchr(p, quote, std::size_t(text_.data() + text_.size() - p)));
            const std::string_view raw(value, std::size_t(p - value));
            ++p;
            if (fn(attribute, [raw] { return ValueText(raw); }))
                return;
        }
    }

    // The start tag of node i, from "<" to its ">" (the first outside its quoted values).
    std::string_view StartTag(std::uint32_t i) const {
        const char* const start = text_.data() + nodes_[i].tag;
        const char* const last = text_.data() + text_.size();
        const char* p = start + 1;
        while (*p != '>') {
            if (*p == '"' || *p == '\'')
                p = static_cast<const char*>(std::memchr(p + 1, *p, std::size_t(last - p - 1)));
            ++p;
        }
        return {start, std::size_t(p + 1 - start)};
    }

private:
    // A value as the parser gives it: every blank and line break a space (CR LF one space).
    static QString ValueText(std::string_view raw) {
        if (raw.find_first_of("\t\r\n") == std::string_view::npos)
            return AttributeText(raw);
        std::string v;
        v.reserve(raw.size());
        for (std::size_t i = 0; i < raw.size(); ++i) {
            const char c = raw[i];
            if (c == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n')
                ++i;
            v += c == '\t' || c == '\r' || c == '\n' ? ' ' : c;
        }
        return AttributeText(v);
    }

    std::string_view text_;
    std::vector<Node> nodes_;
    std::size_t attributes_ = 0;
};

class LightNode {
public:
    LightNode() = default;
    LightNode(const LightTree* t, std::uint32_t i) : t_(t), i_(i) {}
    explicit operator bool() const { return i_ != LightTree::kNone; }
    bool operator==(const LightNode& o) const { return i_ == o.i_; }
    std::string_view Name() const { return t_->Name(i_); }
    LightNode FirstElement() const { return {t_, t_->At(i_).first}; }
    LightNode NextElement() const { return {t_, t_->At(i_).next}; }
    LightNode Parent() const { return {t_, t_->At(i_).parent}; }
    template <class Fn>
    void Attributes(Fn&& fn) const {
        t_->Attributes(i_, std::forward<Fn>(fn));
    }
    void Release() const {}
    void Remove(LightNode) const {}
    std::uint32_t Index() const { return i_; }

private:
    const LightTree* t_ = nullptr;
    std::uint32_t i_ = LightTree::kNone;
};

// Reads every attribute of the table; names ignore case and the first of two equal names counts.
template <class T, class N>
void ReadFields(N node, std::span<const Field<T>> fields, T& out) {
    static_assert(sizeof(unsigned long long) * 8 >= 64);
    unsigned long long seen = 0;
    // Files write the attributes in the order of the table: the search starts after the last one found.
    // No two names of a table are equal, so where it starts changes nothing else.
    std::size_t next = 0;
    node.Attributes([&](std::string_view name, auto value) {
        for (std::size_t k = 0; k < fields.size(); ++k) {
            const std::size_t i = (next + k) % fields.size();
            if (!SameAsciiName(name, fields[i].name))
                continue;
            next = i + 1;
            const unsigned long long bit = 1ull << i;
            if (!(seen & bit)) {
                seen |= bit;
                if (fields[i].text)
                    out.*(fields[i].text) = value();
                else
                    out.*(fields[i].optional) = value();
            }
            break;
        }
        return false;
    });
}

// A section directly under the root: the first of that name.
template <class N>
N TopSection(N root, const char* name) {
    if (!root)
        return N();
    for (N n = root.FirstElement(); n; n = n.NextElement())
        if (n.Name() == name)
            return n;
    return N();
}

// A sub-section: the last of that name.
template <class N>
N SubSection(N parent, const char* name) {
    N found;
    if (!parent)
        return found;
    for (N n = parent.FirstElement(); n; n = n.NextElement())
        if (n.Name() == name)
            found = n;
    return found;
}

// The number of element children: rows are counted before they are read, so that their vector is
// allocated once.
template <class N>
std::size_t ElementCount(N parent) {
    std::size_t n = 0;
    if (parent)
        for (N c = parent.FirstElement(); c; c = c.NextElement())
            ++n;
    return n;
}

template <class T, class N>
std::vector<T> ReadItems(N section, std::span<const Field<T>> fields) {
    std::vector<T> items;
    if (!section)
        return items;
    items.reserve(ElementCount(section));
    for (N n = section.FirstElement(); n; n = n.NextElement())
        ReadFields(n, fields, items.emplace_back());
    section.Release();
    return items;
}

// Every element below `section` in document order with its depth (1 for the section's children),
// walked without recursion so that deep nesting cannot exhaust the stack.
template <class N, class Fn>
void PreOrder(N section, Fn&& visit) {
    if (!section)
        return;
    N n = section.FirstElement();
    int depth = 1;
    while (n) {
        visit(n, depth);
        if (N child = n.FirstElement()) {
            n = child;
            ++depth;
            continue;
        }
        for (;;) {
            if (N next = n.NextElement()) {
                n = next;
                break;
            }
            n = n.Parent();
            --depth;
            if (n == section) {
                n = N();
                break;
            }
        }
    }
}

template <class N>
void ReadPricedRow(N n, int depth, const PricedNames& names, PricedRow& row) {
    row.depth = depth;
    if (n.Name() == names.title) {
        row.kind = PricedRowKind::Title;
        ReadFields(n, PricedTitleFields(), row);
    } else {
        row.kind = n.Name() == names.norm ? PricedRowKind::Norm : PricedRowKind::Item;
        ReadFields(n, PricedItemFields(), row);
    }
}

template <class N>
std::vector<PricedRow> ReadPriced(N section, const PricedNames& names) {
    std::vector<PricedRow> rows;
    std::size_t count = 0;
    PreOrder(section, [&](N, int) { ++count; });
    rows.reserve(count);
    PreOrder(section, [&](N n, int depth) { ReadPricedRow(n, depth, names, rows.emplace_back()); });
    if (section)
        section.Release();
    return rows;
}

template <class N>
std::vector<LevelRow> ReadLevels(N section, std::span<const Field<LevelRow>> fields) {
    std::vector<LevelRow> rows;
    PreOrder(section, [&](N n, int depth) {
        LevelRow& row = rows.emplace_back();
        row.depth = depth - 1;
        ReadFields(n, fields, row);
    });
    if (section)
        section.Release();
    return rows;
}

template <class N>
std::vector<LaborRow> ReadLabor(N section) {
    std::vector<LaborRow> rows;
    if (!section)
        return rows;
    for (N n = section.FirstElement(); n; n = n.NextElement()) {
        ReadFields(n, LaborFields(), rows.emplace_back());
        for (N c = n.FirstElement(); c; c = c.NextElement()) {
            LaborRow& row = rows.emplace_back();
            row.depth = 1;
            ReadFields(c, LaborFields(), row);
        }
    }
    section.Release();
    return rows;
}

// The key of a composition entry (`DEID` of a norm entry, `Variant` of a bill-item entry).
template <class N>
QString EntryKey(N entry, const char* keyName) {
    QString key;
    entry.Attributes([&](std::string_view name, auto value) {
        if (!SameAsciiName(name, keyName))
            return false;
        key = value();
        return true;
    });
    return key;
}

template <class N>
void ReadEntryRows(N entry, std::vector<CompositionRow>& rows) {
    rows.clear();
    rows.reserve(ElementCount(entry));
    for (N c = entry.FirstElement(); c; c = c.NextElement()) {
        const std::string_view name = c.Name();
        if (name == "NormResourceItem" || name == "ListResourceItem") {
            ReadFields(c, CompositionResourceFields(), rows.emplace_back());
        } else if (name == "NormRateItem" || name == "ListRateItem") {
            CompositionRow& row = rows.emplace_back();
            row.rate = true;
            ReadFields(c, CompositionRateFields(), row);
        }
    }
}

template <class N>
std::vector<CompositionEntry> ReadCompositions(N section, const char* keyName) {
    std::vector<CompositionEntry> entries;
    if (!section)
        return entries;
    entries.reserve(ElementCount(section));
    // The largest sections: every entry goes as soon as it is read.
    for (N n = section.FirstElement(), next; n; n = next) {
        next = n.NextElement();
        CompositionEntry& entry = entries.emplace_back();
        entry.key = EntryKey(n, keyName);
        ReadEntryRows(n, entry.rows);
        section.Remove(n);
    }
    section.Release();
    return entries;
}

// The sections of a document below its root. `big` false leaves out the priced rows, the norms and
// the lists, which an import reads as it comes to them.
template <class N>
void ReadSections(N root, InterfaceDocument& d, bool big) {
    const N basic = TopSection(root, "BasicInforTable");
    d.hasBasicInforTable = bool(basic);
    d.basicInfor = ReadItems(basic, BasicInforFields());
    d.rateSets = ReadItems(TopSection(root, "RateSetBBTable"), RateSetFields());

    const N construction = TopSection(root, "ConstructionTable");
    d.hasConstructionTable = bool(construction);
    if (big) {
        for (PricedSectionId id :
             {PricedSectionId::Construc, PricedSectionId::Electromechanica, PricedSectionId::Metal}) {
            const PricedNames& names = PricedSectionNames(id);
            d.Priced(id) = ReadPriced(SubSection(construction, names.section), names);
        }
        const PricedNames& measures = PricedSectionNames(PricedSectionId::MeasureProject);
        d.Priced(PricedSectionId::MeasureProject) = ReadPriced(TopSection(root, measures.section), measures);
    }

    d.otherProjects = ReadLevels(TopSection(root, "OtherProjectTable"), OtherProjectFields());
    d.sporadicWork = ReadLevels(TopSection(root, "SporadicWorkProjectTable"), SporadicWorkFields());
    d.costs = ReadLevels(TopSection(root, "CostTable"), CostFields());

    const N resources = TopSection(root, "ResourceTable");
    d.hasResourceTable = bool(resources);
    d.primaryMaterials = ReadItems(SubSection(resources, "PrimaryMaterialTable"), PrimaryMaterialFields());
    d.resourceSums = ReadItems(SubSection(resources, "ResourceSumTable"), ResourceSumFields());
    d.biddingMaterials = ReadItems(SubSection(resources, "BiddingMaterialTable"), BiddingMaterialFields());
    d.biddingMachines = ReadItems(SubSection(resources, "BiddingMachineTable"), BiddingMachineFields());
    const N concrete = SubSection(resources, "ConcreteTable");
    d.concreteList = ReadItems(SubSection(concrete, "ConcreteList"), ConcreteListFields());
    d.concreteMaterials = ReadItems(SubSection(concrete, "ConcreteMaterial"), ConcreteMaterialFields());
    const N machinery = SubSection(resources, "ConstructionMachineryTable");
    d.machineryList = ReadItems(SubSection(machinery, "ConstructionMachineryList"), MachineryListFields());
    d.machineryMaterials = ReadItems(SubSection(machinery, "CMMPU"), MachineryMaterialFields());
    const N ewwbb = SubSection(resources, "EWWBBTable");
    d.windPrices = ReadItems(SubSection(ewwbb, "WindPriceTable"), EnergyPriceFields());
    d.waterPrices = ReadItems(SubSection(ewwbb, "WaterPriceTable"), EnergyPriceFields());
    d.electricityPrices = ReadItems(SubSection(ewwbb, "ElectrovalenceTable"), EnergyPriceFields());
    d.ballastPrices = ReadItems(SubSection(ewwbb, "BallastPriceTable"), BallastPriceFields());
    d.ballastList = ReadItems(SubSection(ewwbb, "BallastListTable"), BallastListFields());
    d.labor = ReadLabor(SubSection(resources, "LaborTable"));

    if (big) {
        d.norms = ReadCompositions(TopSection(root, "NormTable"), "DEID");
        d.lists = ReadCompositions(TopSection(root, "ListTable"), "Variant");
    }
}

// Gives the middle part of the error message. The default branch covers the statuses that have no
// text of their own.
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
    // Skips UTF-8 continuation bytes, so a Chinese character of three bytes moves the column by
    // one, not by three.
    for (qsizetype i = lineStart; i < end; ++i)
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80)
            ++column;
}

// The path of the element where the partial tree ends: the innermost element still open or the last
// one closed before the fault.
QString LastElementPath(const pugi::xml_document& doc) {
    // Follows the last child element on each level. If the tree read so far is <a><b/><c><d/>, the
    // result is "a/c/d". It is empty when no element was read.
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

// Callers of ParseInterfaceXml may leave the source name out; messages then use a general term
// without quotation marks.
QString DisplayName(const QString& sourceName) {
    return sourceName.isEmpty() ? QStringLiteral("接口文件") : QStringLiteral("接口文件“%1”").arg(sourceName);
}

} // namespace

// Makes a single pass, and decoded output is not looked at again: "&amp;lt;" becomes "&lt;" and
// not "<".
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
        // The token runs to the next ";" even across another "&". In "a & b&lt;c" the first token
        // is " b&lt", which is unknown, so the whole text stays as it is, including the "&lt;".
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
            // Only a lower-case "x" marks hexadecimal. "&#X41;" is read as decimal, fails at the
            // "X" and stays unchanged.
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
                // The cap also keeps a long run of digits from overflowing int: the largest
                // intermediate value is 65536 * 16 + 15.
                value = std::min(value * (hex ? 16 : 10) + d, 0x10000); // large enough to be refused
            }
            // The limit is exclusive: "&#254;" is decoded and "&#255;" stays as text. Zero is
            // accepted and gives the character U+0000.
            if (ok && value < 255)
                ch = value;
        }
        if (ch >= 0)
            out += QChar(static_cast<char16_t>(ch));
        else
            out += text.mid(amp, semi - amp + 1);
        // Continues after the ";", so text that was copied unchanged is not searched for a second
        // entity.
        i = semi + 1;
    }
    return out;
}

// Checks the whole grammar by hand first, because from_chars would also take words such as "inf"
// and "nan" and would stop quietly before trailing text.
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
    // Counts digits on both sides of the point, so ".5" and "5." are numbers, while "." and a lone
    // sign are not.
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
        // An "e" needs at least one digit after it, so "1e" and "1e+" are refused.
        if (i == e)
            return std::nullopt;
    }
    // Anything left over makes the text no number, such as the comma in "1,234" or a unit after
    // the digits.
    if (i != s.size())
        return std::nullopt;
    // from_chars takes no plus sign.
    const char* first = s.data() + (s[0] == '+' ? 1 : 0);
    double v = 0;
    const auto r = std::from_chars(first, s.data() + s.size(), v);
    // A value outside the range of double, such as "1e999", gives no number rather than infinity.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size())
        return std::nullopt;
    return v;
}

// Accepts an optional sign and ASCII digits only, so "12.0" is not an integer, and neither is
// empty text or a lone sign.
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
        // Checked after every digit, so the 64-bit value cannot overflow however long the text is.
        // 2147483648 itself must pass here, because with a minus sign it is the smallest valid
        // value; the range check below refuses it when positive.
        if (v > qint64(1) << 31)
            return std::nullopt;
    }
    if (negative)
        v = -v;
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return std::nullopt;
    return static_cast<qint32>(v);
}

// A text that reads as a number is decided by its value, so "0.0" is false and "-1" is true. Only
// ReadNumber trims: " 1 " is true, but " True " with blanks is not.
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

namespace {

void CheckMarkupCounts(const MarkupCount& c, qint64 size, const QString& sourceName) {
    if (c.depth > kMaxInterfaceDepth)
        throw Error(QStringLiteral("%1的元素嵌套超过 %2 层，无法读取。").arg(DisplayName(sourceName)).arg(kMaxInterfaceDepth));
    // The parsed tree takes about 64 bytes per element and 40 per attribute: more markup than a few
    // times the file's size in that is no interface data, only a way to exhaust the memory.
    const qint64 limit = std::min<qint64>(kMaxInterfaceElements, size / 16 + 100000);
    if (c.elements > limit)
        throw Error(QStringLiteral("%1的元素过多（%2 个），无法读取：这个大小的接口文件最多 %3 个元素。")
                        .arg(DisplayName(sourceName))
                        .arg(c.elements)
                        .arg(limit));
    const qint64 attributeLimit = size / 8 + 100000;
    if (c.attributes > attributeLimit)
        throw Error(QStringLiteral("%1的属性过多（%2 个），无法读取：这个大小的接口文件最多 %3 个属性。")
                        .arg(DisplayName(sourceName))
                        .arg(c.attributes)
                        .arg(attributeLimit));
}

} // namespace

void CheckInterfaceMarkup(QByteArrayView text, const QString& sourceName) {
    CheckMarkupCounts(CountMarkup(text, kMaxInterfaceDepth), text.size(), sourceName);
}

namespace {
InterfaceDocument Parse(QByteArrayView bytes, const QString& sourceName, bool outlineOnly,
                        QByteArray* owner = nullptr, const QString& path = {});
InterfaceDocument ReadFile(const QString& path, bool outlineOnly, const QString& shownName);

// The outline read straight from the file's bytes, without converting or parsing the whole file, for
// the files the light tree takes (it reads the raw GBK as well as UTF-8: markup is ASCII in both);
// every other file is left to the parser, which also words the error of a file that is not well-formed.
std::optional<InterfaceDocument> QuickOutline(QByteArrayView bytes) {
    const std::optional<LightTree> tree = LightTree::Build(std::string_view(bytes.data(), std::size_t(bytes.size())));
    if (!tree)
        return std::nullopt;
    // The bounds of CheckInterfaceMarkup, which are larger for the converted text: within them here,
    // within them there.
    if (qint64(tree->ElementCount()) > std::min<qint64>(kMaxInterfaceElements, bytes.size() / 16 + 100000) ||
        qint64(tree->AttributeCount()) > bytes.size() / 8 + 100000)
        return std::nullopt;
    InterfaceDocument d;
    const LightNode root(&*tree, 0);
    const LightNode attributeTable = TopSection(root, "AttributeTable");
    d.hasAttributeTable = bool(attributeTable);
    d.hasBasicInforTable = bool(TopSection(root, "BasicInforTable"));
    d.hasConstructionTable = bool(TopSection(root, "ConstructionTable"));
    d.hasResourceTable = bool(TopSection(root, "ResourceTable"));
    if (const LightNode first = attributeTable ? attributeTable.FirstElement() : LightNode()) {
        // The tag alone, closed, converted and read as the parser reads it in the whole file.
        const std::string_view tag = tree->StartTag(first.Index());
        QByteArray alone(tag.data(), qsizetype(tag.size()));
        if (!alone.endsWith("/>"))
            alone.insert(alone.size() - 1, '/');
        QByteArray utf8 = GbkToUtf8(alone);
        pugi::xml_document doc;
        const unsigned options = pugi::parse_minimal | pugi::parse_eol | pugi::parse_wconv_attribute;
        if (!doc.load_buffer_inplace(utf8.data(), std::size_t(utf8.size()), options, pugi::encoding_utf8))
            return std::nullopt;
        ReadFields(PugiNode(doc.document_element()), AttributeFields(), d.attributes.emplace());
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

// The checks before anything is parsed, and the text converted to UTF-8. `owner`, when given, holds
// `bytes`, read from `path`: it is emptied once the text is converted, and a message that needs the
// original text reads the file again (`original`).
QByteArray Convert(QByteArrayView bytes, const QString& sourceName, QByteArray* owner, const QString& path,
                   std::function<QByteArray()>& original, bool checkMarkup = true) {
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
        original = [path] {
            QFile again(path);
            return again.open(QIODevice::ReadOnly) ? again.readAll() : QByteArray();
        };
    } else {
        original = [bytes] { return bytes.toByteArray(); };
    }
    // The parser passes over text before the first markup; here that means bytes that are not XML.
    for (qsizetype i = 0; i < utf8.size() && utf8[i] != '<'; ++i)
        if (utf8[i] != ' ' && utf8[i] != '\t' && utf8[i] != '\r' && utf8[i] != '\n')
            throw Error(QStringLiteral("%1不是有效的 XML：开头不是 XML 标记（第 1 行第 %2 列）。")
                            .arg(DisplayName(sourceName))
                            .arg(QString::fromUtf8(utf8.left(i)).size() + 1));
    if (checkMarkup)
        CheckInterfaceMarkup(utf8, sourceName);
    return utf8;
}

template <class N>
void ReadAttributes(N root, InterfaceDocument& d) {
    const N attributeTable = TopSection(root, "AttributeTable");
    d.hasAttributeTable = bool(attributeTable);
    if (const N first = attributeTable ? attributeTable.FirstElement() : N())
        ReadFields(first, AttributeFields(), d.attributes.emplace());
}

// The converted text through the parser, into the whole document (or its outline).
InterfaceDocument ParseText(QByteArray& utf8, const QString& sourceName, bool outlineOnly,
                            const std::function<QByteArray()>& original) {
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
    const PugiNode top(root);
    ReadAttributes(top, d);
    if (outlineOnly) {
        d.hasBasicInforTable = bool(TopSection(top, "BasicInforTable"));
        d.hasConstructionTable = bool(TopSection(top, "ConstructionTable"));
        d.hasResourceTable = bool(TopSection(top, "ResourceTable"));
        return d;
    }
    ReadSections(top, d, true);
    return d;
}

InterfaceDocument Parse(QByteArrayView bytes, const QString& sourceName, bool outlineOnly, QByteArray* owner,
                        const QString& path) {
    std::function<QByteArray()> original;
    QByteArray utf8 = Convert(bytes, sourceName, owner, path, original);
    return ParseText(utf8, sourceName, outlineOnly, original);
}

QByteArray ReadBytes(const QString& path, const QString& name) {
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
    return bytes;
}

InterfaceDocument ReadFile(const QString& path, bool outlineOnly, const QString& shownName) {
    const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    QByteArray bytes = ReadBytes(path, name);
    if (outlineOnly)
        if (std::optional<InterfaceDocument> quick = QuickOutline(bytes))
            return std::move(*quick);
    return Parse(bytes, name, outlineOnly, &bytes, path);
}

} // namespace

// The big sections of a file read through the light tree: where they stand, and the composition
// entries by their keys.
struct InterfaceImportData::Lazy {
    QByteArray text;
    std::optional<LightTree> tree;
    LightNode priced[kPricedSectionCount];
    QHash<QString, std::uint32_t> lists; // the last entry of a key counts
    QHash<int, std::uint32_t> norms;     // the last entry whose key reads as that integer
};

InterfaceImportData::InterfaceImportData(InterfaceDocument doc) : doc_(std::move(doc)) { IndexResources(); }

InterfaceImportData::InterfaceImportData(InterfaceImportData&&) noexcept = default;
InterfaceImportData& InterfaceImportData::operator=(InterfaceImportData&&) noexcept = default;
InterfaceImportData::~InterfaceImportData() = default;

void InterfaceImportData::IndexResources() {
    for (int i = 0; i < int(doc_.resourceSums.size()); ++i)
        if (!resources_.contains(doc_.resourceSums[i].Code)) // the first item of a code counts
            resources_.insert(doc_.resourceSums[i].Code, i);
    if (lazy_)
        return;
    for (int i = 0; i < int(doc_.lists.size()); ++i)
        lists_.insert(doc_.lists[i].key, i);
    for (int i = 0; i < int(doc_.norms.size()); ++i)
        norms_.insert(ReadInteger(doc_.norms[i].key).value_or(0), i);
}

void InterfaceImportData::ForEachPriced(PricedSectionId id, const std::function<void(const PricedRow&)>& fn) const {
    if (!lazy_) {
        for (const PricedRow& r : doc_.Priced(id))
            fn(r);
        return;
    }
    const PricedNames& names = PricedSectionNames(id);
    PreOrder(lazy_->priced[static_cast<int>(id)], [&](LightNode n, int depth) {
        PricedRow row;
        ReadPricedRow(n, depth, names, row);
        fn(row);
    });
}

const CompositionEntry* InterfaceImportData::ListEntry(const QString& variable) {
    if (!lazy_) {
        const auto it = lists_.constFind(variable);
        return it == lists_.cend() ? nullptr : &doc_.lists[std::size_t(*it)];
    }
    const auto it = lazy_->lists.constFind(variable);
    if (it == lazy_->lists.cend())
        return nullptr;
    ReadEntryRows(LightNode(&*lazy_->tree, *it), list_.rows);
    list_.key = variable;
    return &list_;
}

const CompositionEntry* InterfaceImportData::NormEntry(const QString& deid) {
    const int key = ReadInteger(deid).value_or(0);
    if (!lazy_) {
        const auto it = norms_.constFind(key);
        return it == norms_.cend() ? nullptr : &doc_.norms[std::size_t(*it)];
    }
    const auto it = lazy_->norms.constFind(key);
    if (it == lazy_->norms.cend())
        return nullptr;
    ReadEntryRows(LightNode(&*lazy_->tree, *it), norm_.rows);
    norm_.key = deid;
    return &norm_;
}

const ResourceSumItem* InterfaceImportData::ResourceSum(const QString& code) const {
    const auto it = resources_.constFind(code);
    return it == resources_.cend() ? nullptr : &doc_.resourceSums[std::size_t(*it)];
}

InterfaceImportData ReadInterfaceForImport(const QString& path, const QString& shownName) {
    const QString name = shownName.isEmpty() ? QFileInfo(path).fileName() : shownName;
    QByteArray bytes = ReadBytes(path, name);
    return ImportData(bytes, name, &bytes, path);
}

InterfaceImportData ParseInterfaceForImport(QByteArrayView bytes, const QString& sourceName) {
    return ImportData(bytes, sourceName, nullptr, {});
}

InterfaceImportData ImportData(QByteArrayView bytes, const QString& name, QByteArray* owner, const QString& path) {
    std::function<QByteArray()> original;
    // The bounds of the markup are checked on the light tree's counts where it takes the file: they are
    // what CheckInterfaceMarkup would count (it nests no deeper than the bound).
    QByteArray utf8 = Convert(bytes, name, owner, path, original, false);
    auto lazy = std::make_unique<InterfaceImportData::Lazy>();
    lazy->tree = LightTree::Build(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (!lazy->tree) {
        CheckInterfaceMarkup(utf8, name);
        return InterfaceImportData(ParseText(utf8, name, false, original));
    }
    CheckMarkupCounts({qint64(lazy->tree->ElementCount()), qint64(lazy->tree->AttributeCount()), 0}, utf8.size(), name);
    lazy->text = std::move(utf8); // the tree's text: its buffer stays where it is
    const LightNode root(&*lazy->tree, 0);
    InterfaceImportData data;
    ReadAttributes(root, data.doc_);
    ReadSections(root, data.doc_, false);
    const LightNode construction = TopSection(root, "ConstructionTable");
    for (PricedSectionId id : {PricedSectionId::Construc, PricedSectionId::Electromechanica, PricedSectionId::Metal})
        lazy->priced[static_cast<int>(id)] = SubSection(construction, PricedSectionNames(id).section);
    lazy->priced[static_cast<int>(PricedSectionId::MeasureProject)] =
        TopSection(root, PricedSectionNames(PricedSectionId::MeasureProject).section);
    if (const LightNode norms = TopSection(root, "NormTable"))
        for (LightNode n = norms.FirstElement(); n; n = n.NextElement())
            lazy->norms.insert(ReadInteger(EntryKey(n, "DEID")).value_or(0), n.Index());
    if (const LightNode lists = TopSection(root, "ListTable"))
        for (LightNode n = lists.FirstElement(); n; n = n.NextElement())
            lazy->lists.insert(EntryKey(n, "Variant"), n.Index());
    data.lazy_ = std::move(lazy);
    data.IndexResources();
    return data;
}

// The tables store positions in the document's vectors, so those vectors must not be reordered,
// shortened or rebuilt while the lookup is in use.
InterfaceLookup::InterfaceLookup(const InterfaceDocument& doc) : doc_(doc) {
    for (int i = 0; i < int(doc.lists.size()); ++i)
        lists_.insert(doc.lists[i].key, i); // the last entry of a key counts
    // Keys are compared as integers, so "7" and "007" share one slot. All keys that are not
    // integers fall on 0, and the last of them replaces the earlier ones.
    for (int i = 0; i < int(doc.norms.size()); ++i)
        norms_.insert(ReadInteger(doc.norms[i].key).value_or(0), i);
    for (int i = 0; i < int(doc.resourceSums.size()); ++i)
        if (!resources_.contains(doc.resourceSums[i].Code)) // the first item of a code counts
            resources_.insert(doc.resourceSums[i].Code, i);
}

// Compares the text exactly, including letter case and blanks. Returns nullptr when nothing
// matches; otherwise the pointer leads into the document and must not be deleted.
const CompositionEntry* InterfaceLookup::ListEntry(const QString& variable) const {
    const auto it = lists_.constFind(variable);
    return it == lists_.cend() ? nullptr : &doc_.lists[*it];
}

// Converts the key in the same way as the constructor, which the match depends on. A `deid` that
// is no integer therefore finds the entry stored under 0, if there is one.
const CompositionEntry* InterfaceLookup::NormEntry(const QString& deid) const {
    const auto it = norms_.constFind(ReadInteger(deid).value_or(0));
    return it == norms_.cend() ? nullptr : &doc_.norms[*it];
}

// A pointer into the document, as with the other two lookups, or nullptr for an unknown code.
const ResourceSumItem* InterfaceLookup::ResourceSum(const QString& code) const {
    const auto it = resources_.constFind(code);
    return it == resources_.cend() ? nullptr : &doc_.resourceSums[*it];
}

} // namespace ruvo
