#pragma once

#include <QString>

// The folder where PDF and RTF exports put their intermediate HTML report: private to the user
// (mode 0700) and the same for the whole run, so one export finds what an earlier one left.
namespace ScratchFolder {

// Empty when no private folder can be made.
QString path();
// Removes everything inside the folder, keeping the folder itself; false when something stayed.
bool empty(const QString &folder);

} // namespace ScratchFolder
