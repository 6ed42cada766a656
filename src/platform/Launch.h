#pragma once

#include <QString>

// What happens at launch before anything reads a setting.
class Launch
{
public:
    // Everything below, in order. Call it first thing in main(), before QApplication exists.
    static void prepare();

    // Carries the earlier major version's settings over when this version has none yet, and with
    // them the earlier support folder when this version has none either. It runs only while this
    // version's settings file is missing, so it never touches data of this version; a copy that
    // fails is left as it is (the program starts with what could be copied).
    // Returns true when the settings file was copied.
    static bool migrateEarlierVersion();

    // The defaults are not written anywhere: Settings answers a key that was never stored with the
    // value from its table, so a later change of a default reaches every user who never changed
    // it. This only builds the table before the first read, so every thread finds it ready.
    static void registerDefaults();
};
