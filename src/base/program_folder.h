#pragma once
// The program folder: the one root under which every file of the program is found. It is the
// environment variable RUVO_HOME when set, else the folder of the executable (a portable build). An
// installed program (PREFIX/bin beside a read-only PREFIX/share/ruvo) keeps its program folder in the
// user's data folder ($XDG_DATA_HOME/ruvo, ~/.local/share/ruvo), where the shipped files it lacks
// are copied at the first use of a run; what the user edited there stays. Paths end with '/'.

#include <QString>

namespace ruvo {

QString ProgramFolder();
// The folder that takes what a run writes: "我的工程/" and its Temp/, the staging database, BusConf.xml,
// the edited Version.ini, the logs. It is the program folder unless RUVO_STATE_DIR names another one:
// ruvo-cli gives each run a private one, so that concurrent runs on one program folder never meet and
// the program folder itself is only read. The variable also reaches the interface library.
QString StateFolder();
// Makes StateFolder return `folder` for this process and the interface library it loads.
void SetStateFolder(const QString& folder);
// "我的工程/" under the state folder: scratch folder, emptied when the main window closes.
QString ProjectsFolder();
// "我的工程/Temp/": the working folder of the open project.
QString WorkingFolder();
// Creates the two folders above when missing; false when one cannot be created.
bool PrepareFolders();

// Full path of the running executable.
QString ExecutablePath();
// PREFIX/share/ruvo/ of an installed program; empty for a portable build or with RUVO_HOME.
QString ShippedFolder();

// Makes ProgramFolder return `folder` (an empty text restores the normal rule). For tests.
void SetProgramFolderForTests(const QString& folder);

} // namespace ruvo
