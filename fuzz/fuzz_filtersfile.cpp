// Feeds arbitrary bytes to the saved-filters reader and writes back what it understood, so damaged
// criteria and queries are exercised past the archive layer.
#include "filters/FiltersFile.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    int skipped = 0;
    if (const auto filters = FiltersFile::unarchive(bytes, &skipped))
        FiltersFile::unarchive(FiltersFile::archive(*filters));
    return 0;
}
