// The data-file reader on arbitrary bytes: it must never crash, hang or leak, and whatever it
// accepts must survive being written and read again.

#include "collection/DataFile.h"
#include "model/Project.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstdlib>

namespace {

std::size_t entryCount(const DataFileResult &result)
{
    std::size_t count = 0;
    for (const auto &project : result.projects)
        count += project->entries().size();
    return count;
}

// A text as the writer can carry it: without the characters XML cannot hold in any form.
QString writable(const QString &text)
{
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            kept += text.at(i);
            kept += text.at(++i);
        } else if (!QChar::isSurrogate(c) && c != 0xFFFE && c != 0xFFFF
            && (c >= 0x20 || c == '\t' || c == '\n' || c == '\r')) {
            kept += text.at(i);
        }
    }
    return kept;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const DataFileResult result = DataFile::parse(bytes);
    if (!result.ok) {
        if (result.message.isEmpty() || !result.projects.empty())
            std::abort();
        return 0;
    }
    // What was read is written as a well-formed document that reads back strictly, in full.
    const DataFileResult again = DataFile::parse(DataFile::serialize(result.projects));
    if (!again.ok || again.recovered || again.convertedFromEarlierFormat
        || again.projects.size() != result.projects.size() || entryCount(again) != entryCount(result))
        std::abort();
    for (std::size_t i = 0; i < result.projects.size(); ++i) {
        if (again.projects[i]->name() != writable(result.projects[i]->name()))
            std::abort();
    }
    return 0;
}
