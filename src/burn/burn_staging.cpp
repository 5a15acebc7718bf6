#include "burn_staging.h"

#include "folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace ruvo {

namespace {

bool SameFile(const QString& a, const QString& b) {
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

} // namespace

TBurnFileAddition AddBurnFile(const QString& stagingFolder, const QString& chosen, const QString& fileTitle,
                              const QStringList& generatedFiles) {
    ClearFolder(stagingFolder);
    QDir().mkpath(stagingFolder);
    QString folder = stagingFolder;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString target = folder + QFileInfo(chosen).fileName();
    // A bid file's title is a GUID that its name rarely holds, so the file generated in this run counts too.
    bool generated =
        target.contains(QStringLiteral("[招标文件]")) || (!fileTitle.isEmpty() && target.contains(fileTitle));
    for (const QString& file : generatedFiles)
        generated = generated || SameFile(file, chosen);

    TBurnFileAddition result;
    if (generated && QFileInfo(chosen).isFile()) {
        QFile::remove(target);
        result.accepted = QFile::copy(chosen, target);
        if (!result.accepted)
            QFile::remove(target); // a partial copy never goes onto the disc
    }
    result.log = result.accepted ? QStringLiteral("添加文件:【%1】   成功....").arg(chosen)
                                 : QStringLiteral("添加文件:【%1】   失败....\n请确认该文件是否为标书文件，然后重新选择....")
                                       .arg(chosen);
    return result;
}

} // namespace ruvo
