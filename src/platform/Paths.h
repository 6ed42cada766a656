#pragma once

#include <QString>

// Where the program keeps and finds its files.
class Paths
{
public:
    // The per-user support folder: $XDG_DATA_HOME/Quorvel3 (~/.local/share/Quorvel3 by default).
    // Customers, tags, saved filters and the user's styles live here.
    static QString supportFolder();
    // The support folder of the earlier major version, read once by the start-up migration.
    static QString earlierSupportFolder();
    // Creates the support folder when it is missing; true when it exists afterwards.
    static bool ensureSupportFolder();

    // The built-in resources (icons, styles, quick filters): <exe>/../share/quorvel when installed,
    // else the source tree's resources folder (running from the build tree).
    static QString resourcesFolder();
    static QString resourcePath(const QString &relativePath);
    // "Styles" inside the built-in resources, and inside the support folder.
    static QString builtInStylesFolder();
    static QString userStylesFolder();

    // A folder only this user can enter (mode 0700, owned by the user) under $XDG_RUNTIME_DIR, or
    // under the temporary folder when there is no usable runtime folder. The same name gives the
    // same folder for the whole session, so callers may reuse what an earlier call left there.
    // A path that another user could have planted (a symbolic link, something not a folder, a
    // folder owned by someone else) is never used: a fresh name beside it is taken instead.
    // Returns an empty string when no private folder can be made.
    static QString privateScratchFolder(const QString &name);
};
