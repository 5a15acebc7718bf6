/*
 * Collects report templates from a folder and derives their menu captions. The listing comes
 * sorted by name, and a second sort by the number inside the file name is laid over it on request.
 */
#include "report_menu.h"

#include "gbk_codec.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace ruvo {

QStringList ReportTemplates(const QString& folder, bool byNumber) {
    QStringList paths;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& f : files)
        if (f.suffix().compare(QStringLiteral("fr3"), Qt::CaseInsensitive) == 0)
            paths << f.absoluteFilePath();
    if (byNumber) {
        // Trimming serves one-digit numbers: "表3-1 …" yields "1 ", cut to "1".
        auto number = [](const QString& path) {
            // Counted in the bytes of the stored (GBK) name: "表3-10 …" gives 10.
            const QByteArray pair = gbk::Encode(QFileInfo(path).fileName()).mid(4, 2).trimmed();
            bool ok = false;
            const int n = pair.toInt(&ok);
            return ok ? n : -1;
        };
        // Names without a number get −1 and so precede those numbered 0 or more.
        std::stable_sort(paths.begin(), paths.end(),
                         [&](const QString& a, const QString& b) { return number(a) < number(b); });
    }
    return paths;
}

QString ReportCaption(const QString& templatePath) {
    const QString name = QFileInfo(templatePath).fileName();
    // Cuts four characters unchecked, so the path must end in ".fr3" in either case, as those from
    // ReportTemplates do.
    return name.left(name.size() - 4);
}

} // namespace ruvo
