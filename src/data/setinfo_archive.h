#pragma once
// The start-up settings archive "setinfo" of the program folder: the zip container, encrypted with
// the settings-archive password, holding "setinfo.ini" (role, titles, area code) and optionally the
// start picture "start.jpg". Start-up unpacks it into 我的工程/; the producer makes it for an
// installation.

#include <QString>

namespace ruvo {

// Extracts every file of `programFolder`/setinfo into `programFolder`/我的工程/ under its file name
// alone, overwriting. False (with the reason in `error`) when the archive is missing or cannot be
// read; start-up then goes on with default settings.
bool ExtractSetInfo(const QString& programFolder, const QString& password, QString* error = nullptr);
// The same with Setting.ini's settings-archive password of that program folder.
bool ExtractSetInfo(const QString& programFolder, QString* error = nullptr);
// The same into `projectsFolder` (a run's own 我的工程/).
bool ExtractSetInfoInto(const QString& programFolder, const QString& password, const QString& projectsFolder,
                        QString* error = nullptr);

struct TSetInfoContent {
    bool isTender = false; // makside "1" (tendering) or "2" (bidding)
    QString title;         // Other_1: the application title
    QString other2;        // Other_2
    QString other3;        // Other_3: the about text, three lines separated by "$"
    QString areaCode;      // AreaCode
    QString startImage;    // a picture packed as "start.jpg"; empty for none
};

// The GBK INI text of "setinfo.ini": section `setting` with makside, Other_1..3 and AreaCode.
QByteArray SetInfoIniBytes(const TSetInfoContent& content);

// Writes the archive to `outPath` atomically. Throws Error.
void MakeSetInfo(const QString& outPath, const TSetInfoContent& content, const QString& password);

} // namespace ruvo
