#pragma once
// The rule file "CheckConfig.XML": one element per check under the root, each naming the check's type
// key and carrying its description, display name, expression and must-be-fixed flag.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>
#include <pugixml.hpp>
#include <vector>

namespace ruvo {

// One rule of a rule file.
struct TCheckConfigItem {
    QString CheckType; // as first added, untrimmed
    QString Description;
    QString Expression;
    bool MustRepear = false; // a finding must be fixed before a tender or bid file is generated
    QString Name;
};

class TCheckRW {
public:
    // The rules of the file at `path`; a reader without rules for an empty (or blank) path. Nothing
    // when the file is missing, unreadable or not XML; `error` then says why.
    static std::unique_ptr<TCheckRW> LoadRuleFile(const QString& path, QString* error = nullptr);
    // The same for the bytes of a rule file.
    static std::unique_ptr<TCheckRW> ParseRuleFile(const QByteArray& bytes, QString* error = nullptr);

    // Adds a rule, or updates the rule of the same type (trimmed, letter case ignored) in place; only
    // the exact type "Expression" may be held more than once.
    TCheckConfigItem& AddItem(const QString& checkType, const QString& description, const QString& expression,
                              const QString& name, bool mustRepear);

    int Count() const { return static_cast<int>(items_.size()); }
    // The rule at `index`; null outside 0 … Count() − 1.
    const TCheckConfigItem* Items(int index) const;
    // The trimmed type under which the rule at `index` is held; empty outside the range.
    QString KeyAt(int index) const;

    pugi::xml_document& Document() { return doc_; }
    pugi::xml_node Root() const { return root_; }

private:
    TCheckRW() = default;
    void ReadRules();

    pugi::xml_document doc_;
    pugi::xml_node root_;
    std::vector<std::pair<QString, std::unique_ptr<TCheckConfigItem>>> items_; // trimmed type, rule
    QHash<QString, int> firstIndex_; // case-folded trimmed type → first rule held under it
};

// File and folder names of the rules, relative to the program folder.
inline constexpr char16_t RuleFileName[] = u"CheckConfig.XML";

enum TCheckKind : int { ComputationalCheck = 0, NormativeCheck = 1 };

// "Rule/" (computational) or "RuleSpecial/" (normative), then "招标/" or "投标/" by role, under
// `programFolder` (which ends with '/'); empty for any other kind.
QString RuleFolder(const QString& programFolder, int kind, bool isTender);

} // namespace ruvo
