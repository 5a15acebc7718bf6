/*
 * Runs one report from its template to laid-out pages or a PDF. Prepare fixes the order: load the
 * template, let the subclass adjust it, make the background pictures, set the variables, fill the
 * datasets, lay out. Subclasses take part through the virtual methods, and what they fill lives in
 * members that the layout reads through pointers. ExportPdf is Prepare followed by writing the
 * pages.
 */
#include "report_base.h"

#include "error.h"
#include "log.h"
#include "report_renderer.h"
#include "rv_xml_database.h"

#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

namespace ruvo {

// The main dataset goes in first, so DataSet() can take the front element without a check.
TReportBase::TReportBase() { dataSets_.push_back(std::make_unique<TReportDataSet>(QStringLiteral("Dataset"))); }

TReportBase::~TReportBase() = default;

TReportDataSet& TReportBase::AddDataSet(const QString& userName) {
    if (FindDataSet(userName))
        throw Error(QStringLiteral("数据集 %1 重复").arg(userName));
    // Each dataset is allocated on its own, so references handed out earlier stay valid when the
    // vector grows. Names must be unique because both lookup and layout find datasets by name.
    dataSets_.push_back(std::make_unique<TReportDataSet>(userName));
    return *dataSets_.back();
}

TReportDataSet* TReportBase::FindDataSet(const QString& userName) {
    for (auto& d : dataSets_)
        if (d->UserName() == userName)
            return d.get();
    return nullptr;
}

void TReportBase::SetVariables() {
    // Without a section name, a "BDMC" declared by the template keeps its own value.
    if (!sectionName_.isEmpty())
        variables_.SetText(QStringLiteral("BDMC"), sectionName_);
    if (!project_)
        return;
    TJBXXXmlDataList& jbxx = project_->JBXX();
    for (int i = 0; i < jbxx.Count(); ++i) {
        const TDataItem* row = jbxx[i];
        const QString name = row->Text("引用号").trimmed();
        if (!name.isEmpty())
            variables_.SetText(name, row->Text("内容"));
    }
}

void TReportBase::BuildDataSet() { throw Error(QStringLiteral("报表基类没有数据集")); }

void TReportBase::Log(const QString& text) {
    try {
        WriteLog(text);
    } catch (const std::exception&) {
        // The report goes on without its log line.
    }
}

QImage TReportBase::BackgroundPicture(double widthUnits, double heightUnits) const {
    const int w = std::max(1, int(std::lround(widthUnits)));
    const int h = std::max(1, int(std::lround(heightUnits)));
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (watermarkText_.isEmpty())
        return image;
    QPainter p(&image);
    QFont font;
    font.setFamilies({QStringLiteral("AR PL UMing CN")});
    font.setPixelSize(20);
    p.setFont(font);
    p.setPen(watermarkColor_);
    const QString unit = watermarkText_ + QString(12, u' ');
    // Counts a character as one pixel, which overshoots on purpose of coverage: a width of 718 and
    // a unit of 16 characters give 45 repeats.
    const int repeats = int(std::ceil(double(w) / double(unit.size())));
    const QString line = unit.repeated(std::max(1, repeats));
    const double textHeight = QFontMetricsF(font).boundingRect(QStringLiteral("我")).height();
    const double pitch = 200 + textHeight;
    const double s45 = std::sin(M_PI / 4);
    // `pitch` is measured across the slanted lines, so starts on the left edge lie pitch / sin 45°
    // apart. For a height of 1000 and a pitch of 220 that makes 7 lines; the fifth starts at 1245,
    // below the picture, and rises into view 245 pixels to the right.
    const int lines = int(std::ceil(h / s45 / pitch));
    for (int i = 0; i < lines; ++i) {
        p.save();
        p.translate(0, std::ceil(pitch * i / s45));
        p.rotate(-45);
        p.drawText(QPointF(0, 0), line);
        p.restore();
    }
    return image;
}

TLaidOutReport TReportBase::Prepare(const QString& missingMessage) {
    messages_.clear();
    if (!QFileInfo::exists(templatePath_))
        throw Error(missingMessage.isEmpty() ? QStringLiteral("报表模板 %1 不存在！").arg(templatePath_) : missingMessage);
    template_ = LoadReportTemplate(templatePath_);
    TemplateLoaded(template_);
    for (const QString& s : template_.skipped)
        messages_ << QStringLiteral("不支持的对象 %1 已跳过").arg(s);

    TReportSources sources;
    if (!watermarkText_.isEmpty() && !template_.pages.empty()) {
        // The first page's size decides the picture for the whole report.
        const TReportPage& first = template_.pages.front();
        const QImage back = BackgroundPicture(first.WidthUnits(), first.HeightUnits());
        sources.pictures.insert(QStringLiteral("Picture1"), back);
        sources.pictures.insert(QStringLiteral("Picture2"), back);
    }
    // Declared variables first, so that what the report sets wins.
    for (const auto& [name, expr] : template_.variables)
        if (!variables_.Contains(name))
            variables_.SetExpression(name, expr);
    // The loop above passes over names already set through Variables(), so values given before the
    // run also beat the template's declarations.
    SetVariables();
    BuildDataSet();

    // Collected after BuildDataSet, so datasets added there are included.
    for (auto& d : dataSets_)
        sources.dataSets.insert(d->UserName(), d.get());
    sources.variables = &variables_;
    TLaidOutReport laid = LayOutReport(template_, sources);
    for (const QString& m : laid.messages) {
        messages_ << m;
        Log(QStringLiteral("报表 %1：%2").arg(QFileInfo(templatePath_).fileName(), m));
    }
    return laid;
}

int TReportBase::ExportPdf(const QString& pdfPath) {
    const TLaidOutReport laid =
        Prepare(QStringLiteral("当前预览的报表模板") + templatePath_ + QStringLiteral("不存在！"));
    WriteReportPdf(laid, pdfPath, QFileInfo(templatePath_).completeBaseName());
    return int(laid.pages.size());
}

} // namespace ruvo
