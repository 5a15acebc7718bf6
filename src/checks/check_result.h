#pragma once
// One finding of a check, the list of findings of a run (each under its module code) and the
// receiver that checks hand their findings to.

#include <QString>
#include <memory>
#include <vector>

namespace ruvo {

struct TCheckResult {
    QString CheckType; // type of the rule that found it
    QString CalValue;  // the computed or expected value, may be empty
    QString Code;      // code of the row
    bool MustRepear = false;
    QString Name;    // name of the row
    int RowId = 0;   // 1-based position of the row in its table
    QString TableId; // the row's GUID in registry form
    QString Value;   // the value found in the project, may be empty
};

struct TModuleResult {
    QString module; // module code: JZBF, GCHZ, ZYCL …
    std::shared_ptr<TCheckResult> result;
};
using TCheckResultList = std::vector<TModuleResult>;

// A list with copies of every finding (not shared with the original).
TCheckResultList CopyResults(const TCheckResultList& list);
// Whether any finding must be fixed.
bool AnyMustRepear(const TCheckResultList& list);

class ICheckResultSink {
public:
    virtual ~ICheckResultSink() = default;
    // Appends the finding under the module code unless that very finding is already held.
    virtual void AddResult(const QString& module, std::shared_ptr<TCheckResult> finding) = 0;
    // Appends a finding made just now, which nothing holds yet; a run records thousands of them.
    virtual void AddNewResult(const QString& module, std::shared_ptr<TCheckResult> finding) {
        AddResult(module, std::move(finding));
    }
};

} // namespace ruvo
