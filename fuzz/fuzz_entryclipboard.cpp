// Feeds arbitrary bytes to the clipboard reader for both kinds of entry, as a paste or a drop from
// another program would, and copies back whatever it accepted.
#include "collection/EntryClipboard.h"
#include "model/EntryBase.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool flatFee : {false, true}) {
        if (const auto entry = EntryClipboard::decode(bytes, flatFee)) {
            entry->stringDescription();
            EntryClipboard::decode(EntryClipboard::encode(*entry), flatFee);
        }
    }
    return 0;
}
