#include "project_rules.h"

#include "gbk_codec.h"

namespace ruvo {
namespace {

// Characters a project name may not hold: it becomes a file name.
const QString kForbidden = QStringLiteral("\\/\":?<>*|[]");

// Blanks alone count as no entry, but the two entries are compared untrimmed: "ab" and "ab "
// differ, although both would be stored as "ab".
std::optional<TRuleFailure> CheckPair(const QString& first, const QString& repeat, const QString& label,
                                      TPrjAttrField focus) {
    if (first.trimmed().isEmpty())
        return TRuleFailure{QStringLiteral("请输入") + label, focus};
    if (repeat.trimmed().isEmpty())
        return TRuleFailure{QStringLiteral("再次请输入") + label, focus};
    if (first != repeat)
        return TRuleFailure{label + QStringLiteral("两次输入不一致！"), focus};
    return std::nullopt;
}

} // namespace

std::optional<TRuleFailure> ValidateProjectAttributes(const TPrjAttrInput& in) {
    if (in.name.trimmed().isEmpty())
        return TRuleFailure{QStringLiteral("请填写【工程名称】信息！"), TPrjAttrField::Name};
    if (in.unit.trimmed().isEmpty())
        return TRuleFailure{QStringLiteral("请填写【建设单位】信息！"), TPrjAttrField::Unit};
    for (QChar c : kForbidden)
        if (in.name.contains(c))
            return TRuleFailure{QStringLiteral("工程名称不能包含如下特殊字符,\r\n") + kForbidden, TPrjAttrField::Name};
    if (auto f = CheckPair(in.password, in.repeatPassword, QStringLiteral("工程密码"), TPrjAttrField::Password))
        return f;
    return CheckPair(in.lockPassword, in.repeatLockPassword, QStringLiteral("清单锁定密码"), TPrjAttrField::LockPassword);
}

void ApplyProjectAttributes(const TPrjAttrInput& in, TPrjAttri& attrs) {
    attrs.ProjectName = in.name.trimmed();
    attrs.BuildUnit = in.unit.trimmed();
    // Both verifiers are made before either is taken, so that a failure changes nothing.
    const auto next = [](const QString& entry, const QString& stored) {
        if (entry == kPasswordPlaceholder && !stored.isEmpty())
            return stored;
        return MakePasswordVerifier(entry);
    };
    const QString password = next(in.password, attrs.ProjectPassword);
    const QString lock = next(in.lockPassword, attrs.LockPassword);
    attrs.ProjectPassword = password;
    attrs.LockPassword = lock;
    attrs.Basis = QStringLiteral("2018");
}

TPrjAttrInput AttributesForEditing(const TPrjAttri& attrs) {
    const QString password = attrs.ProjectPassword.isEmpty() ? QString() : kPasswordPlaceholder;
    const QString lock = attrs.LockPassword.isEmpty() ? QString() : kPasswordPlaceholder;
    return {attrs.ProjectName, attrs.BuildUnit, password, password, lock, lock};
}

std::optional<QString> ValidateSinglePrjName(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("单项工程名称不能为空！");
    return std::nullopt;
}

std::optional<TBasicInfoVerdict> CheckBasicInfoContent(QStringView reference, QStringView text) {
    // The 内容 field holds 255 bytes with its terminating zero.
    constexpr qsizetype kContentBytes = 254;
    const QStringView ref = reference.trimmed();
    auto is = [ref](const char* r) { return ref.compare(QLatin1String(r), Qt::CaseInsensitive) == 0; };
    if (is("JBXX_TB_TBBZJ")) {
        bool ok = false;
        (void)text.trimmed().toDouble(&ok);
        if (ok || text.trimmed().isEmpty())
            return std::nullopt;
        // Both strings are empty, so the cell is emptied without a message. "12000.5" passes,
        // "12,000" and "abc" do not.
        return TBasicInfoVerdict{};
    }
    // The limit counts encoded bytes, not characters: 127 Chinese characters of two bytes each
    // make 254 and fit, 128 make 256 and are refused.
    if ((is("JBXX_TB_TBGQ") || is("JBXX_TB_ZLMB")) && gbk::Encode(text).size() > kContentBytes)
        return TBasicInfoVerdict{QString(), QStringLiteral("该行最多输入255个字符！")};
    return std::nullopt;
}

} // namespace ruvo
