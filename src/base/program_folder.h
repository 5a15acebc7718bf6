#pragma once
// The program folder: the one root under which every file of the program is found. It is the
// environment variable RUVO_HOME when set, else the folder of the executable. Paths end with '/'.

#include <QString>

namespace ruvo {

QString ProgramFolder();
// "我的工程/": scratch folder, emptied when the main window closes.
QString ProjectsFolder();
// "我的工程/Temp/": the working folder of the open project.
QString WorkingFolder();
// Creates the two folders above when missing; false when one cannot be created.
bool PrepareFolders();

// Full path of the running executable.
QString ExecutablePath();

// Makes ProgramFolder return `folder` (an empty text restores the normal rule). For tests.
void SetProgramFolderForTests(const QString& folder);

} // namespace ruvo
