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
    bool passwordGiven = false;   // --password or RUVO_PROJECT_PASSWORD was there
    bool passwordRefused = false; // a project's password did not match
    void ShowInfo(const QString& text, const QString& caption) override;
};

// --password, else RUVO_PROJECT_PASSWORD.
QString PasswordOption(const Args& a);
// Whether one of the two is there.
bool PasswordGiven(const Args& a);
// Hands the password of the options to the interaction.
void TakePassword(const Args& a, CliInteraction& ui);
// Ends a command whose project did not open: a missing password is a usage error, anything else an
// error naming the file (the session has already said why, when it knew). `hint` follows the
// missing-password message.
[[noreturn]] void FailOpen(const CliInteraction& ui, const QString& path, const QString& hint = {});
// Refuses a project package read without a session (info, dump) unless the options carry its password.
// `arr` is the content of its ATemp.arr; nothing is checked when it has none. A wrong password is
// refused; a missing one too, unless `mayLack`: then the result is false (the content stays unseen).
bool RequireProjectPassword(const Args& a, const QByteArray& arr, const QString& path, bool mayLack = false);
// --role tender|bid, else the role of the program folder's settings archive.
bool TenderRole(const Args& a, const TStartup& startup);
// A session on the program folder with the command's role and the CLI interaction.
std::unique_ptr<TProjectSession> MakeSession(const Args& a, CliInteraction& ui);
// A session with the project `path` open: a missing file, a missing or wrong password and a refused
// open each end the command with their message.
std::unique_ptr<TProjectSession> OpenProjectSession(const Args& a, CliInteraction& ui, const QString& path);
// As above, with single project --sprj (default 0) made the current one; questions are answered No.
std::unique_ptr<TProjectSession> OpenSingleProject(const Args& a, CliInteraction& ui, const QString& path);

} // namespace ruvo::cli
