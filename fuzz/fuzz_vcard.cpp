// Feeds arbitrary bytes to the vCard parser and builds customers' names from what it finds.
#include "platform/VCard.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    qsizetype total = 0;
    for (const VCardPerson &person : VCard::parse(bytes))
        total += person.firstName.size() + person.lastName.size() + person.uniqueId().size() + person.photo.size();
    return total < 0;
}
