#pragma once
// What the program does before any window exists: the folders, the settings archive, the role and
// title, and the switches of Config.ini and Setting.ini. The desktop program and the command-line
// tool start the same way.

#include "settings.h"

#include <QString>

namespace ruvo {

struct TStartup {
    TsetInfo setInfo;
    TSwitches switches;
    QString title;         // the application title
    QByteArray startImage; // 我的工程/start.jpg of the settings archive, for the start window
};

// Prepares 我的工程/ and 我的工程/Temp/, unpacks the "setinfo" archive into 我的工程/ (a missing or
// unreadable archive leaves the defaults: the bidding role), reads and removes setinfo.ini and
// start.jpg, applies Version.ini and reads the switches.
TStartup StartUp(const QString& defaultTitle);

} // namespace ruvo
