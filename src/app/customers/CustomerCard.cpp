/*
 * Turns one customer into vCard 3.0 text and saves that text as a file. Values pass through
 * escaped() first and then, with their property name, through folded(), so folding counts the
 * octets that are really written. writeToPrivateFile() builds on vCard() and returns a path only
 * once the file is complete.
 */
#include "CustomerCard.h"

#include "people/Customer.h"
#include "platform/Paths.h"

#include <QBuffer>
#include <QSaveFile>

namespace {

QString escaped(QString text)
{
    text.remove(u'\r');
    // The backslash goes first, since the later replacements add backslashes that this one would
    // double: "a,b" must end as "a\,b".
    text.replace(u'\\', QLatin1String("\\\\"));
    text.replace(u',', QLatin1String("\\,"));
    text.replace(u';', QLatin1String("\\;"));
    text.replace(u'\n', QLatin1String("\\n"));
    return text;
}

// Content lines longer than 75 octets are folded: a line break and one blank, never inside a
// UTF-8 sequence.
QByteArray folded(const QByteArray &line)
{
    constexpr int width = 75;
    QByteArray out;
    int column = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const auto byte = static_cast<unsigned char>(line.at(i));
        const bool continuation = (byte & 0xC0) == 0x80;
        if (column >= width && !continuation) {
            out += "\r\n ";
            // The blank that opens the new line already fills its first column.
            column = 1;
        }
        out += line.at(i);
        ++column;
    }
    return out + "\r\n";
}

} // namespace

QByteArray CustomerCard::vCard(const Customer &customer)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QByteArray name = escaped(customer.name()).toUtf8();
    card += folded("N:" + name + ";;;;");
    card += folded("FN:" + name);
    if (!customer.ABid().isEmpty())
        card += folded("UID:" + escaped(customer.ABid()).toUtf8());
    if (!customer.customerImage().isNull()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (customer.customerImage().save(&buffer, "PNG"))
            card += folded("PHOTO;ENCODING=b;TYPE=PNG:" + png.toBase64());
    }
    card += "END:VCARD\r\n";
    return card;
}

QString CustomerCard::writeToPrivateFile(const Customer &customer)
{
    const QString folder = Paths::privateScratchFolder(QStringLiteral("cards"));
    if (folder.isEmpty())
        return {};
    const QString path = folder + QStringLiteral("/customer%1.vcf").arg(customer.customerID());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    file.write(vCard(customer));
    // commit() fails if an earlier write failed, and until it succeeds nothing appears under the
    // final name.
    return file.commit() ? path : QString();
}
