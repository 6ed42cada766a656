/*
 * Checks the list of encodings, the lookup by name or number, and the conversion of text to bytes.
 * One table drives the conversions: each row says whether loss is allowed and gives either the
 * expected bytes or the position where encoding must fail. Conversions without loss are also
 * decoded again and compared with the original text.
 */
#include "QvTest.h"

#include "platform/Encodings.h"

class TestEncodings : public QObject
{
    Q_OBJECT

private slots:
    void listIsSortedAndHoldsMacRoman()
    {
        const QList<EncodingInfo> list = Encodings::available();
        QCOMPARE(list.size(), 45); // every encoding of the table converts on Debian 12
        // Comparing neighbours with a strict "less than" proves the order and also rules out two
        // equal display names.
        for (qsizetype i = 1; i < list.size(); ++i)
            QVERIFY2(list.at(i - 1).displayName < list.at(i).displayName, qPrintable(list.at(i).displayName));
        const std::optional<EncodingInfo> roman = Encodings::byNumber(Encodings::macOSRoman);
        QVERIFY(roman);
        QCOMPARE(roman->icuName, QByteArray("macintosh"));
        // Closes the circle: the display name found by number must lead back to the same number.
        QCOMPARE(Encodings::numberForDisplayName(roman->displayName), Encodings::macOSRoman);
    }

    void namesAndAliases_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("number");
        QTest::newRow("utf8") << "UTF-8" << Encodings::utf8;
        QTest::newRow("utf8 lower") << "utf8" << Encodings::utf8;
        QTest::newRow("mac") << "macintosh" << Encodings::macOSRoman;
        QTest::newRow("latin1 alias") << "latin1" << 5;
        QTest::newRow("cp1252") << "windows-1252" << 12;
        QTest::newRow("display name") << "Western (Mac OS Roman)" << Encodings::macOSRoman;
    }
    void namesAndAliases()
    {
        QFETCH(QString, name);
        QFETCH(int, number);
        QCOMPARE(Encodings::numberForName(name), number);
    }

    void unknownNames()
    {
        QVERIFY(!Encodings::numberForName(QStringLiteral("no-such-encoding")));
        QVERIFY(!Encodings::byNumber(999999));
        // An unknown number must give no bytes even with loss allowed, since that setting concerns
        // characters and not the encoding itself.
        QVERIFY(!Encodings::encode(QStringLiteral("x"), 999999, Encodings::Loss::Allowed).bytes);
    }

    void conversion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::addColumn<bool>("lossAllowed");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<int>("failedAt");
        // Counted from 0, the accented letter is at 3, the euro sign at 5 and the Chinese
        // character at 8. ASCII therefore fails at 3, while Mac Roman has the first two and fails
        // at 8.
        const QString text = QStringLiteral("Caf\u00e9 \u20ac1 \u4e2d");
        QTest::newRow("utf8") << text << Encodings::utf8 << false << text.toUtf8() << -1;
        // The literal is split because a hex escape takes in every hex digit that follows:
        // unsplit, the 1 would become part of \xdb.
        QTest::newRow("mac roman lossy") << text << Encodings::macOSRoman << true
                                         << QByteArray("Caf\x8e \xdb"
                                                       "1 ?")
                                         << -1;
        QTest::newRow("mac roman refused") << text << Encodings::macOSRoman << false << QByteArray() << 8;
        QTest::newRow("ascii refused at e acute") << text << 1 << false << QByteArray() << 3;
        // The emoji takes two UTF-16 units, and the position reported is that of the first. With
        // loss allowed, the pair becomes one question mark, not two.
        QTest::newRow("astral char refused") << QStringLiteral("a\U0001F600b") << 12 << false << QByteArray() << 1;
        QTest::newRow("astral char lossy") << QStringLiteral("a\U0001F600b") << 12 << true << QByteArray("a?b") << -1;
        QTest::newRow("empty") << QString() << Encodings::macOSRoman << false << QByteArray("") << -1;
    }
    void conversion()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QFETCH(bool, lossAllowed);
        QFETCH(QByteArray, expected);
        QFETCH(int, failedAt);
        const Encodings::Result result
            = Encodings::encode(text, number, lossAllowed ? Encodings::Loss::Allowed : Encodings::Loss::Refused);
        // A position of 0 or more means that the row must be refused; -1 means that it must
        // convert.
        if (failedAt >= 0) {
            QVERIFY(!result.bytes);
            QCOMPARE(result.failedAt, failedAt);
            QVERIFY(!result.errorString.isEmpty());
            return;
        }
        QVERIFY2(result.bytes, qPrintable(result.errorString));
        QCOMPARE(*result.bytes, expected);
        // A question mark can't be turned back into the character it replaced, so only conversions
        // without loss are decoded again.
        if (lossAllowed)
            return;
        QCOMPARE(Encodings::decode(*result.bytes, number), text);
    }

    void largeTextGrowsBuffer()
    {
        // Each of these characters takes three bytes in UTF-8, so 100000 of them need 300000, more
        // than the 200000 bytes they occupy in the QString.
        const QString text(100000, QChar(0x4e2d));
        const Encodings::Result result = Encodings::encode(text, Encodings::utf8, Encodings::Loss::Refused);
        QVERIFY(result.bytes);
        QCOMPARE(*result.bytes, text.toUtf8());
    }
};

QV_TEST_MAIN(TestEncodings)
#include "tst_encodings.moc"
