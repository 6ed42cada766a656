#pragma once

#include <QList>
#include <QString>

#include <utility>

// The texts of the type sheet's option boxes turned into what the formats receive.
namespace ExportOptions {

// The first character of the box text, or nothing for an empty box.
QString textDelimiterFromBoxText(const QString &text);
// "{tab}" and "{space}" name a tab and a space; any other text gives its first character. An empty
// box falls back to the comma, the format's default, so the columns stay apart.
QString fieldDelimiterFromBoxText(const QString &text);
// Tag 0 "\n", 1 "\r", 2 "\r\n"; anything else "\n".
QString lineEndingForTag(int tag);
// The line-endings popup: its titles with their tags, in order.
QList<std::pair<QString, int>> lineEndingChoices();
// The prepared items of the delimiter boxes; the first one is selected when a box starts empty.
QStringList textDelimiterChoices();
QStringList fieldDelimiterChoices();

} // namespace ExportOptions
