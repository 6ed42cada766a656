/*
 * Feeds card text to VCard::parse() and checks the people it returns: names, identifiers and
 * pictures from fixture files, then line-level syntax from short inline cards. Further tests pin
 * down what survives in damaged input, how the two limits differ in effect, and which MIME types
 * count as a card. Nearly all checks go through the returned list, whose size is compared before
 * its entries are used in the larger tests.
 */
#include "QvTest.h"

#include "platform/VCard.h"

#include <QImage>

namespace {

// A fixture that can't be opened gives empty bytes, which parse to no people, so the size check
// stops the test before an entry is accessed.
QByteArray fixture(const char *name)
{
    QFile file(QStringLiteral(QV_TEST_DATA "/people/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestVCard : public QObject
{
    Q_OBJECT

private slots:
    void addressBookCard();
    void severalCards();
    void lines_data();
    void lines();
    void damagedCards();
    void bounds();
    void mimeTypes_data();
    void mimeTypes();
};

void TestVCard::addressBookCard()
{
    const QList<VCardPerson> people = VCard::parse(fixture("ann_lee_30.vcf"));
    QCOMPARE(people.size(), 1);
    const VCardPerson &ann = people.first();
    QCOMPARE(ann.firstName, QStringLiteral("Ann"));
    QCOMPARE(ann.lastName, QStringLiteral("Lee"));
    QCOMPARE(ann.formattedName, QStringLiteral("Ann Lee"));
    QCOMPARE(ann.organization, QStringLiteral("Lee & Partner, Ltd."));
    QCOMPARE(ann.uid, QStringLiteral("ann-lee-uid"));
    // uniqueId() is not a plain copy of uid: the two differ for this card, so one can't stand in
    // for the other.
    QCOMPARE(ann.uniqueId(), QStringLiteral("8E3C6A2F-1111-4F0B-9C3E-7A1D2B3C4D5E:ABPerson"));
    // The folded base64 picture decodes to the 2x2 red PNG.
    const QImage photo = QImage::fromData(ann.photo);
    QCOMPARE(photo.size(), QSize(2, 2));
    QCOMPARE(photo.pixelColor(1, 1), QColor(Qt::red));
}

void TestVCard::severalCards()
{
    const QList<VCardPerson> people = VCard::parse(fixture("several_40.vcf"));
    QCOMPARE(people.size(), 4);

    // A card with an organization but no personal name is still kept as a person.
    QCOMPARE(people.at(0).organization, QStringLiteral("ACME Corp"));
    QVERIFY(people.at(0).firstName.isEmpty() && people.at(0).lastName.isEmpty());
    QCOMPARE(people.at(0).uniqueId(), QStringLiteral("urn:uuid:0a1b2c3d-0000-4000-8000-000000000001"));

    // Lower-case BEGIN, a grouped N, a data: URI picture.
    QCOMPARE(people.at(1).lastName, QStringLiteral("Lee"));
    QVERIFY(people.at(1).firstName.isEmpty());
    QCOMPARE(QImage::fromData(people.at(1).photo).pixelColor(0, 0), QColor(Qt::blue));

    // Escaped separators stay inside their component; a quoted parameter may hold ";" and ":";
    // a picture given by URL is not fetched.
    QCOMPARE(people.at(2).lastName, QStringLiteral("M;ller"));
    QCOMPARE(people.at(2).firstName, QStringLiteral("Hans-J,rg"));
    QCOMPARE(people.at(2).formattedName, QStringLiteral("Dr. Hans M;ller"));
    QVERIFY(people.at(2).photo.isEmpty());

    QCOMPARE(people.at(3).formattedName, QStringLiteral("Only Formatted"));
    // Without an identifier in the card the result is empty; callers can't count on uniqueId() to
    // tell all people apart.
    QVERIFY(people.at(3).uniqueId().isEmpty());
}

void TestVCard::lines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("lastName");
    QTest::addColumn<QString>("firstName");

    QTest::newRow("CRLF") << QByteArray("BEGIN:VCARD\r\nN:Lee;Ann\r\nEND:VCARD\r\n") << "Lee"
                          << "Ann";
    QTest::newRow("LF, no final newline") << QByteArray("BEGIN:VCARD\nN:Lee;Ann\nEND:VCARD") << "Lee"
                                          << "Ann";
    // Unfolding removes the line break and the one blank after it: "Le" and "e" join to "Lee".
    // Keeping the blank would give "Le e".
    QTest::newRow("folded with a space") << QByteArray("BEGIN:VCARD\r\nN:Le\r\n e;An\r\n n\r\nEND:VCARD\r\n") << "Lee"
                                         << "Ann";
    QTest::newRow("folded with a tab") << QByteArray("BEGIN:VCARD\nN:Lee;\n\tAnn\nEND:VCARD\n") << "Lee"
                                       << "Ann";
    // With the C++ escaping removed, the card holds a\\b\nc, which becomes a, one backslash, b, a
    // real line break and c.
    QTest::newRow("escapes") << QByteArray("BEGIN:VCARD\nN:a\\\\b\\nc;x\\,y\nEND:VCARD\n") << "a\\b\nc"
                             << "x,y";
    // A backslash at the end of the line has nothing to escape and stays in the name.
    QTest::newRow("trailing backslash") << QByteArray("BEGIN:VCARD\nN:Lee;Ann\\\nEND:VCARD\n") << "Lee"
                                        << "Ann\\";
    QTest::newRow("UTF-8") << QByteArray("BEGIN:VCARD\nN:M\xc3\xbcller;J\xc3\xb6rg\nEND:VCARD\n") << "Müller"
                           << "Jörg";
    // The value begins at the first colon outside quotes. Cutting at the colon inside "b;c:d"
    // would make the rest of the parameter part of the family name.
    QTest::newRow("name with parameters")
        << QByteArray("BEGIN:VCARD\nN;CHARSET=UTF-8;X-A=\"b;c:d\":Lee;Ann\nEND:VCARD\n") << "Lee"
        << "Ann";
    QTest::newRow("only family name") << QByteArray("BEGIN:VCARD\nN:Lee\nEND:VCARD\n") << "Lee"
                                      << "";
}

void TestVCard::lines()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, lastName);
    QFETCH(QString, firstName);
    const QList<VCardPerson> people = VCard::parse(text);
    QCOMPARE(people.size(), 1);
    QCOMPARE(people.first().lastName, lastName);
    QCOMPARE(people.first().firstName, firstName);
}

void TestVCard::damagedCards()
{
    // Junk before the card, a line without a colon, an unclosed quote, bad base64, and a last card
    // cut off in the middle of a line.
    const QList<VCardPerson> people = VCard::parse(fixture("damaged.vcf"));
    // The cut-off card counts as the second person, so what was read before the end of input is
    // kept.
    QCOMPARE(people.size(), 2);
    QCOMPARE(people.at(0).lastName, QStringLiteral("Broken"));
    QCOMPARE(people.at(0).firstName, QStringLiteral("Bob"));
    QCOMPARE(people.at(0).uid, QStringLiteral("bob"));
    // Undecodable picture data costs only the picture; the name and uid of the same card remain.
    QVERIFY(people.at(0).photo.isEmpty());
    QCOMPARE(people.at(1).lastName, QStringLiteral("Tail"));

    QVERIFY(VCard::parse(QByteArray()).isEmpty());
    // An N line outside any card creates nobody, and neither does an END without its BEGIN.
    QVERIFY(VCard::parse("END:VCARD\nN:x;y\n").isEmpty());
    // The nested card's name comes later in the text but must not overwrite the outer card's "a".
    QCOMPARE(VCard::parse("BEGIN:VCARD\nN:a;b\nBEGIN:VCARD\nN:inner;agent\nEND:VCARD\nEND:VCARD\n").first().lastName,
        QStringLiteral("a"));
}

void TestVCard::bounds()
{
    QByteArray many;
    // Five cards above the limit: the surplus is dropped and the result is cut to the maximum, not
    // emptied.
    for (int i = 0; i < VCard::maximumCards + 5; ++i)
        many += "BEGIN:VCARD\nN:x\nEND:VCARD\n";
    QCOMPARE(VCard::parse(many).size(), VCard::maximumCards);
    // The size limit works differently from the card limit: input that is too long is refused
    // whole. The valid card at the front would be found if the text were merely truncated.
    QByteArray oversized(VCard::maximumInputSize + 1, ' ');
    oversized.prepend("BEGIN:VCARD\nN:x\nEND:VCARD\n");
    QVERIFY(VCard::parse(oversized).isEmpty());
}

void TestVCard::mimeTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("isVCard");
    QTest::newRow("text/vcard") << "text/vcard" << true;
    // Parameters after the semicolon don't affect the match, and the older x-vcard subtype counts
    // too.
    QTest::newRow("with charset") << "text/x-vcard; charset=utf-8" << true;
    QTest::newRow("upper case") << "TEXT/VCARD" << true;
    QTest::newRow("plain text") << "text/plain" << false;
}

void TestVCard::mimeTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, isVCard);
    QCOMPARE(VCard::isVCardMimeType(type), isVCard);
}

QV_TEST_MAIN(TestVCard)
#include "tst_vcard.moc"
