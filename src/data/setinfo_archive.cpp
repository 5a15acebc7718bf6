#include "setinfo_archive.h"

#include "error.h"
#include "ini_file.h"
#include "settings.h"
#include "zip_container.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace ruvo {

bool ExtractSetInfo(const QString& programFolder, const QString& password, QString* error) {
    return ExtractSetInfoInto(programFolder, password, QDir(programFolder).absolutePath() + QStringLiteral("/我的工程"),
                              error);
}

bool ExtractSetInfoInto(const QString& programFolder, const QString& password, const QString& projectsFolder,
                        QString* error) {
    const QString folder = QDir(programFolder).absolutePath();
    const QString archive = folder + QStringLiteral("/setinfo");
    if (!QFileInfo(archive).isFile()) {
        if (error)
            *error = QStringLiteral("没有设置文件“%1”").arg(archive);
        return false;
    }
    try {
        TZipReadOptions options;
        options.password = password;
        options.junkPaths = true; // stored folders are not recreated
        ExtractZipContainer(archive, projectsFolder, options);
        return true;
    } catch (const Error& e) {
        if (error)
            *error = e.Message();
    }
    return false;
}

bool ExtractSetInfo(const QString& programFolder, QString* error) {
    return ExtractSetInfo(programFolder, LoadSwitches(programFolder).SettingsArchivePassword, error);
}

// The picture has no key in the text; MakeSetInfo packs it as a file of its own.
QByteArray SetInfoIniBytes(const TSetInfoContent& content) {
    TIniFile ini = TIniFile::FromBytes(QByteArrayView());
    const QString section = QStringLiteral("setting");
    ini.WriteString(section, QStringLiteral("makside"), content.isTender ? QStringLiteral("1") : QStringLiteral("2"));
    ini.WriteString(section, QStringLiteral("Other_1"), content.title);
    ini.WriteString(section, QStringLiteral("Other_2"), content.other2);
    ini.WriteString(section, QStringLiteral("Other_3"), content.other3);
    ini.WriteString(section, QStringLiteral("AreaCode"), content.areaCode);
    return ini.ToBytes();
}

void MakeSetInfo(const QString& outPath, const TSetInfoContent& content, const QString& password) {
    // The zip writer is given paths, so this folder must live until WriteZipContainer returns; it
    // is deleted on return and on a throw alike.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        throw Error(QStringLiteral("无法创建临时文件夹：%1").arg(scratch.errorString()));
    const QString ini = scratch.filePath(QStringLiteral("setinfo.ini"));
    QFile f(ini);
    const QByteArray bytes = SetInfoIniBytes(content);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw Error(QStringLiteral("无法写入文件“%1”").arg(ini));
    // Flushes the buffered bytes to disk; the zip writer opens the file by its path while `f` is
    // still in scope.
    f.close();
    QList<TZipSource> sources{{ini, QStringLiteral("setinfo.ini")}};
    if (!content.startImage.isEmpty()) {
        // Checked before the archive is written, so a missing picture leaves `outPath` untouched.
        if (!QFileInfo(content.startImage).isFile())
            throw Error(QStringLiteral("图片文件“%1”不存在").arg(content.startImage));
        sources.push_back({content.startImage, QStringLiteral("start.jpg")});
    }
    TZipWriteOptions options;
    options.password = password;
    WriteZipContainer(outPath, sources, options);
}

} // namespace ruvo
