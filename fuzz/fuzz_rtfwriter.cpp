// Feeds arbitrary markup through the rich-text importer into our RTF writer, the way a report with
// odd descriptions or a hand-made style reaches it.
#include "export/RtfWriter.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    QTextDocument document;
    document.setHtml(QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)));
    RtfWriter::write(document);
    return 0;
}
