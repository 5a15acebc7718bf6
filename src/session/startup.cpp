#include "startup.h"

#include "program_folder.h"
#include "setinfo_archive.h"

#include <QFile>

namespace ruvo {

TStartup StartUp(const QString& defaultTitle) {
    TStartup s;
    PrepareFolders();
    s.switches = LoadSwitches();
    ExtractSetInfoInto(ProgramFolder(), s.switches.SettingsArchivePassword, ProjectsFolder());
    QFile picture(ProjectsFolder() + QStringLiteral("start.jpg"));
    if (picture.open(QIODevice::ReadOnly))
        s.startImage = picture.read(16 << 20);
    picture.close();
    s.title = ApplyStartupSettings(s.setInfo, defaultTitle);
    ApplySwitches(s.setInfo, s.switches);
    return s;
}

} // namespace ruvo
