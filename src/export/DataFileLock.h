#pragma once

#include <QString>

// While a program has a data file open for writing it holds a QLockFile at this path, beside the
// file: "dir/.name.lock" for "dir/name". The window program and the command-line companion both
// use it, so one never overwrites what the other is about to save.
QString dataFileLockPath(const QString &dataFilePath);
