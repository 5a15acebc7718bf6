#pragma once
// Reports on the single project's basic information and its rate settings.

#include "report_base.h"

namespace ruvo {

// Basic information (JBXX), one row per row. The explanation-text variant also fills the object
// "Rich1" of the two explanation forms with the project window's texts.
class TJBXXReport : public TReportBase {
public:
    void BuildDataSet() override;
    void TemplateLoaded(TReportTemplate& loaded) override;

    void SetExplanationTexts(const QString& fillInstructions, const QString& generalInstructions) {
        explanation_ = true;
        fillInstructions_ = fillInstructions;
        generalInstructions_ = generalInstructions;
    }
    bool IsExplanation() const { return explanation_; }

private:
    bool explanation_ = false;
    QString fillInstructions_;
    QString generalInstructions_;
};

// Rate settings (FLSZ).
class TFeeCalReport : public TReportBase {
public:
    void BuildDataSet() override;
};

} // namespace ruvo
