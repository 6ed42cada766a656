#pragma once

#include <QString>

namespace FileCopy {

// Copies a file or a folder tree to destination, which must not exist yet: an existing item there
// makes the copy fail and stays as it was. Symbolic links inside a folder are copied as the files
// they point to; linked folders are not entered, so a loop cannot make the copy run forever.
bool copyItem(const QString &source, const QString &destination);

} // namespace FileCopy
