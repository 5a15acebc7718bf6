#pragma once
// What burning a generated tender or bid file needs of the open project: the staging folder, the
// volume label, the file acceptance and the check gate before a disc is written.

#include "burn_staging.h"
#include "project_session.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ruvo {

// "我的工程/CDFiles/": exactly what goes onto the disc.
QString BurnStagingFolder(const TProjectSession& session);

// The disc's label: the project name in the tendering role, the title of the last generated file in
// the bidding role.
QString BurnVolumeLabel(TProjectSession& session);

// The start folder of the file dialog of "添加文件": 招标文件/ or 投标文件/ by role.
QString BurnFileFolder(const TProjectSession& session);

// "添加文件": the staging folder takes `chosen` when it is a file the program generated (its name holds
// "[招标文件]" or the last generated title, or it is one of `generatedFiles`).
TBurnFileAddition AddBurnFile(TProjectSession& session, const QString& chosen, const QStringList& generatedFiles);

// The check gate: the normative check (findings are reported, they never block) and in the bidding
// role the computational check (a finding blocks), each logged. True when a disc may be written.
bool CheckBeforeBurn(TProjectSession& session, const std::function<void(const QString&)>& log,
                     const ProgressCallback& progress = {});

} // namespace ruvo
