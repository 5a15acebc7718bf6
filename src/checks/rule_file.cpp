/*
 * Builds the list of rules, either empty or from the elements of an XML document. Loading passes
 * the file's bytes to the parser, which keeps the document and its root and hands each element's
 * attributes to AddItem. The vector keeps the rules in order of first appearance, and the hash
 * finds a position in it by folded type, so the two must stay in step. Changes made through
 * AddItem do not reach the XML document.
 */
#include "rule_file.h"

#include "calculator_manager.h"
#include "check_text.h"
#include "xml_document.h"

#include <QFile>

namespace ruvo {

namespace {

// Attribute names are matched without regard to letter case; the first match counts.
QString AttributeText(const pugi::xml_node& node, const char* name) {
    for (const pugi::xml_attribute& a : node.attributes())
        if (SameNameIgnoringCase(a.name(), name))
            return QString::fromUtf8(a.value());
    // A missing attribute reads as empty text, so an element without CheckType still becomes a
    // rule, held under the empty key; a second such element updates the first.
    return {};
}

} // namespace

std::unique_ptr<TCheckRW> TCheckRW::LoadRuleFile(const QString& path, QString* error) {
    if (TrimBlanks(path).isEmpty()) {
        // The constructor is private, so std::make_unique cannot call it and the object is created
        // with new inside the class.
        std::unique_ptr<TCheckRW> rw(new TCheckRW);
        pugi::xml_node decl = rw->doc_.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "gb2312";
        rw->root_ = rw->doc_.append_child("Config");
        return rw;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    return ParseRuleFile(f.readAll(), error);
}

std::unique_ptr<TCheckRW> TCheckRW::ParseRuleFile(const QByteArray& bytes, QString* error) {
    std::unique_ptr<TCheckRW> rw(new TCheckRW);
    if (!ParseXmlDocument(bytes, rw->doc_, error))
        return nullptr;
    rw->root_ = rw->doc_.document_element();
    if (!rw->root_) {
        if (error)
            *error = QStringLiteral("没有根元素");
        return nullptr;
    }
    rw->ReadRules();
    return rw;
}

void TCheckRW::ReadRules() {
    // An element whose flag reads neither way keeps the flag of the element before it.
    bool mustRepear = false;
    for (pugi::xml_node node = root_.first_child(); node; node = node.next_sibling()) {
        if (node.type() != pugi::node_element)
            continue;
        if (const auto flag = TextToBool(AttributeText(node, "MustRepear")))
            mustRepear = *flag;
        AddItem(AttributeText(node, "CheckType"), AttributeText(node, "Description"), AttributeText(node, "Expression"),
                AttributeText(node, "Name"), mustRepear);
    }
}

TCheckConfigItem& TCheckRW::AddItem(const QString& checkType, const QString& description, const QString& expression,
                                    const QString& name, bool mustRepear) {
    const QString key = TrimBlanks(checkType).toString();
    const QString folded = key.toCaseFolded();
    // Expression rules of old files all carry the bare type "Expression"; each is a rule of its own.
    if (checkType != u"Expression") {
        // The exemption above compares the untrimmed, case-sensitive text. Given "Expression",
        // "Expression" and "expression ", the first two become items 0 and 1, while the third
        // comes here, finds index 0 and overwrites item 0. An updated rule keeps its position,
        // CheckType and key.
        if (const auto it = firstIndex_.constFind(folded); it != firstIndex_.constEnd()) {
            TCheckConfigItem& item = *items_[static_cast<std::size_t>(it.value())].second;
            item.Description = description;
            item.Expression = expression;
            item.Name = name;
            item.MustRepear = mustRepear;
            return item;
        }
    }
    auto item = std::make_unique<TCheckConfigItem>();
    item->CheckType = checkType;
    item->Description = description;
    item->Expression = expression;
    item->MustRepear = mustRepear;
    item->Name = name;
    // Count() is still the position the new rule is about to take, so this must run before the
    // emplace_back. A repeated key leaves the index on the first rule.
    if (!firstIndex_.contains(folded))
        firstIndex_.insert(folded, Count());
    // Each rule has its own heap allocation, so references returned earlier stay valid when the
    // vector grows.
    items_.emplace_back(key, std::move(item));
    return *items_.back().second;
}

const TCheckConfigItem* TCheckRW::Items(int index) const {
    if (index < 0 || index >= Count())
        return nullptr;
    return items_[static_cast<std::size_t>(index)].second.get();
}

QString TCheckRW::KeyAt(int index) const {
    if (index < 0 || index >= Count())
        return {};
    return items_[static_cast<std::size_t>(index)].first;
}

QString RuleFolder(const QString& programFolder, int kind, bool isTender) {
    QString base;
    if (kind == ComputationalCheck)
        base = QStringLiteral("Rule/");
    else if (kind == NormativeCheck)
        base = QStringLiteral("RuleSpecial/");
    else
        return {};
    return programFolder + base + (isTender ? QStringLiteral("招标/") : QStringLiteral("投标/"));
}

} // namespace ruvo
