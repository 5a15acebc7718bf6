#pragma once
// Grid templates: the rows of one grid saved to and loaded from a JSON file, one object per row with
// every field of the row keyed by its caption (the row identity as "UID", the lock level as
// "FlagLock"). Loaded rows replace the grid's rows; they reach the table at the next commit.

#include <QString>
#include <optional>

namespace ruvo {

class IShellDialogs;
class IUserInteraction;
class TDataControl;

class TGridTemplates {
public:
    // Writes the grid's rows to `path` (atomically); false when the file cannot be written.
    static bool SaveRows(const TDataControl& grid, const QString& path);
    // Replaces the grid's rows by the file's; false (grid unchanged) when the file cannot be read
    // or is not a template of rows.
    static bool LoadRows(TDataControl& grid, const QString& path);

    // The export command: only when the grid has rows; asks for the file in `folder` (created when
    // missing) and before overwriting one. True when the file was written.
    static bool Export(TDataControl& grid, const QString& folder, const QString& ext, IShellDialogs& dialogs,
                       IUserInteraction& ui);
    // The import command: asks for a template of `ext` in `folder`. True when the rows were replaced.
    static bool Import(TDataControl& grid, const QString& folder, const QString& ext, IShellDialogs& dialogs,
                       IUserInteraction& ui);
};

} // namespace ruvo
