// Feeds arbitrary bytes to the keyed-archive reader, then walks what it decoded the way the
// support-file loaders do, and writes it back out.
#include "platform/KeyedArchive.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

namespace {

void walk(const QVariant &value, int depth)
{
    if (depth > 6)
        return;
    if (const auto object = ArchivedObject::fromVariant(value)) {
        for (const QString &key : object->keys()) {
            object->decodeInt32(key);
            object->decodeBool(key);
            object->decodeString(key);
            walk(object->decodeObject(key), depth + 1);
        }
        return;
    }
    const QVariantList items = KeyedArchive::toList(value);
    for (qsizetype i = 0; i < items.size() && i < 64; ++i)
        walk(items.at(i), depth + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QVariant> root = KeyedArchive::unarchive(bytes);
    if (root) {
        walk(*root, 0);
        KeyedArchive::unarchive(KeyedArchive::archive(*root));
    }
    return 0;
}
