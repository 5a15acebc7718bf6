#pragma once
// What the commands that work on a project share: the interaction over stderr and options, the role,
// and a session opened on the program folder.

#include "cli.h"
#include "project_session.h"
#include "startup.h"

#include <memory>

namespace ruvo::cli {

// Messages go to stderr as the desktop program would show them; the password comes from the options.
class CliInteraction : public TScriptedInteraction {
public:
    void ShowInfo(const QString& text, const QString& caption) override;
};

// --password, else RUVO_PROJECT_PASSWORD.
QString PasswordOption(const Args& a);
// --role tender|bid, else the role of the program folder's settings archive.
bool TenderRole(const Args& a, const TStartup& startup);
// A session on the program folder with the command's role and the CLI interaction.
std::unique_ptr<TProjectSession> MakeSession(const Args& a, CliInteraction& ui);

} // namespace ruvo::cli
