#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What the program takes from a person of an address book: the names, the organisation, the
// picture and the unique id. Linux contact programs hand people over as vCards (text/vcard,
// text/x-vcard, .vcf files).
struct VCardPerson
{
    QString firstName; // N, given name
    QString lastName; // N, family name
    QString formattedName; // FN
    QString organization; // ORG, first component
    QString uid; // UID
    QString abUid; // X-ABUID, the unique id some address books write
    QByteArray photo; // PHOTO, decoded bytes (inline base64 or a data: URI only)

    // X-ABUID when present, else UID: the id the card's address book knows the person by.
    QString uniqueId() const { return abUid.isEmpty() ? uid : abUid; }
};

// A small parser for vCard 3.0 (RFC 2426) and 4.0 (RFC 6350) texts: line unfolding, groups,
// parameters (quoted values included), text escapes, several cards in one text. It never fetches
// anything: a PHOTO given as a URL other than a data: URI is ignored.
//
// The work is linear in the input and bounded: a text larger than maximumInputSize, or cards
// beyond maximumCards, are not read.
class VCard
{
public:
    static constexpr qsizetype maximumInputSize = 32 * 1024 * 1024;
    static constexpr qsizetype maximumCards = 10000;

    // Every card of the text, in order. Text outside BEGIN:VCARD ... END:VCARD is skipped; a last
    // card without END:VCARD still counts. Input is UTF-8.
    static QList<VCardPerson> parse(const QByteArray &text);

    // Whether the MIME type names vCard data.
    static bool isVCardMimeType(const QString &mimeType);
};
