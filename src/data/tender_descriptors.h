#pragma once
// The descriptors that come with a received tender: "Configuration.xml" inside a packed tender and
// "项目信息.xml" from the summary stream of an EDF tender.

#include <QByteArray>
#include <QString>

namespace ruvo {

struct TTenderConfiguration {
    QString versionText; // version + "." + addversion
    QString identifier;  // prjguid
    QString tenderer;    // ZB_Prj_Zbr
    QString projectName; // ZB_Prj_ProjectName
    QString projectCode; // ZB_Prj_ProjectCode
    QString packageName; // plain file name of the tender's project package
};

struct TProjectSummary {
    QString projectName; // Prj_ProjectName
    QString projectCode; // Prj_TendereeNo
    QString tenderer;    // Prj_BuildCompany
};

// Both throw ruvo::Error naming the file and what is wrong when it cannot be read or parsed.
TTenderConfiguration ReadTenderConfiguration(const QString& path);
TProjectSummary ReadProjectSummary(const QString& path);

// The same fields as a "Configuration.xml" (UTF-8), for tendering platforms and tests. The version
// text is split at its first dot into `version` and `addversion`.
QByteArray MakeTenderConfiguration(const TTenderConfiguration& c);

// File names in these descriptors are taken through PlainFileName (folders.h).

} // namespace ruvo
