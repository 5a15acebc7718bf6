#pragma once
// Taking in a received tender file on the bidding side: the file is copied into
// 我的工程/投标文件/, unpacked there (packed container) or its streams written there (EDF), and its
// descriptor read. Every step and every failure is one line of the intake log; nothing is thrown.

#include <QDateTime>
#include <QString>
#include <functional>

namespace ruvo {

class IUserInteraction;

struct TTenderIntakeResult {
    bool success = false; // the fields below were read; the window shows them and OK may proceed
    QString path;         // the chosen tender file
    QString projectName;
    QString projectCode;
    QString tenderer;
    QString packageName; // file name of the tender's project package in 我的工程/投标文件/
    QString versionText;
    QString identifier;
};

// Receives each finished log line.
using TIntakeLog = std::function<void(const QString& line)>;

// "yyyy-MM-dd hh:mm:ss : text".
QString IntakeLogLine(const QDateTime& when, const QString& text);

// 我的工程/投标文件/ under the program folder.
QString TenderIntakeFolder();

// Runs the intake of `chosenFile`. `ui` shows what the EDF reader reports; it may be null.
TTenderIntakeResult ImportTenderFile(const QString& chosenFile, const TIntakeLog& log, IUserInteraction* ui = nullptr);

} // namespace ruvo
