/*
 * Draws counts onto a plain blue icon and inspects single pixels of the result, then checks the
 * D-Bus signal that carries the same count to a launcher. The drawing tests share the helpers
 * below, which classify pixels by color, so they depend on the test icon being neither red nor
 * bright. The showDockBadge setting is shared state that decides whether a badge is drawn, and it
 * is removed after each test.
 */
#include "QvTest.h"

#include "platform/Badge.h"
#include "platform/Settings.h"

#include <QDBusMetaType>

namespace {

QImage plainIcon(int size = 128)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(QColor(20, 60, 200));
    return icon;
}

// The limits leave room for blended edge pixels, while the icon's own color (20, 60, 200) already
// fails on red.
bool isBadgeRed(QRgb pixel)
{
    return qRed(pixel) > 200 && qGreen(pixel) < 40 && qBlue(pixel) < 40;
}

// The disc's diameter: its widest row.
int discWidth(const QImage &image)
{
    int widest = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Bright pixels count along with red ones because the white digits interrupt the disc's
        // rows. The blue icon has a gray value of about 68, far below 200, and adds nothing.
        int width = 0;
        for (int x = 0; x < image.width(); ++x)
            width += isBadgeRed(image.pixel(x, y)) || qGray(image.pixel(x, y)) > 200 ? 1 : 0;
        widest = qMax(widest, width);
    }
    return widest;
}

} // namespace

class TestBadge : public QObject
{
    Q_OBJECT

private slots:
    // Without this, the false stored by the "badge switched off" row would suppress the badge in
    // the tests that follow.
    void cleanup() { Settings::remove("showDockBadge"); }

    void plainIconWithoutWorkingEntries_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("showBadge");
        QTest::newRow("none working") << 0 << true;
        QTest::newRow("badge switched off") << 3 << false;
    }
    void plainIconWithoutWorkingEntries()
    {
        QFETCH(int, count);
        QFETCH(bool, showBadge);
        Settings::setValue("showDockBadge", showBadge);
        Badge badge(plainIcon());
        // Drawing 5 first leaves a badge in the buffer when badges are on, so the next call must
        // really restore the plain icon.
        badge.drawCountIcon(5);
        QCOMPARE(badge.drawCountIcon(count), badge.originalIcon());
        QCOMPARE(badge.originalIcon(), plainIcon());
    }

    void countIsDrawnTopRight()
    {
        Badge badge(plainIcon());
        const QImage drawn = badge.drawCountIcon(3);
        QVERIFY(drawn != badge.originalIcon());
        QCOMPARE(drawn.size(), QSize(128, 128));
        // The disc touches the top and right edges; the rest of the icon is untouched.
        QVERIFY(isBadgeRed(drawn.pixel(127 - 3, 22)));
        QVERIFY(isBadgeRed(drawn.pixel(110, 2)));
        QCOMPARE(drawn.pixel(10, 120), plainIcon().pixel(10, 120));
        QCOMPARE(drawn.pixel(60, 60), plainIcon().pixel(60, 60));
        // Counts bright pixels in the top right 50 by 50 area only. The shape of the digit isn't
        // compared, so the check isn't tied to one font.
        int white = 0;
        for (int y = 0; y < 50; ++y) {
            for (int x = 78; x < 128; ++x)
                white += qGray(drawn.pixel(x, y)) > 200 && !isBadgeRed(drawn.pixel(x, y)) ? 1 : 0;
        }
        QVERIFY2(white > 20, "the number is drawn in white");
    }

    void wideNumbersWidenTheDisc()
    {
        Badge badge(plainIcon());
        const int single = discWidth(badge.drawCountIcon(3));
        const int wide = discWidth(badge.drawCountIcon(1234));
        // If the single-digit disc were 45 pixels wide, the four-digit one would need at least 61.
        QVERIFY2(wide > single + 15, qPrintable(QString("%1 vs %2").arg(wide).arg(single)));
        // The buffer is redrawn from the plain icon: a smaller count leaves no trace of the wider disc.
        QCOMPARE(discWidth(badge.drawCountIcon(3)), single);
    }

    void badgeScalesWithTheIcon()
    {
        Badge small(plainIcon(32));
        const QImage drawn = small.drawCountIcon(3);
        QCOMPARE(drawn.size(), QSize(32, 32));
        // The probe is the large icon's point scaled by 32/128: (124, 22) becomes (31, 5.5), taken
        // here as (31, 6).
        QVERIFY(isBadgeRed(drawn.pixel(31, 6)));
        QCOMPARE(drawn.pixel(4, 28), plainIcon(32).pixel(4, 28));
    }

    void launcherEntrySignal_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("visible");
        QTest::newRow("three") << 3 << true;
        QTest::newRow("hidden") << 0 << false;
    }
    void launcherEntrySignal()
    {
        QFETCH(int, count);
        QFETCH(bool, visible);
        const QDBusMessage message = Badge::launcherEntryUpdate(count, visible);
        QCOMPARE(message.type(), QDBusMessage::SignalMessage);
        QCOMPARE(message.interface(), QStringLiteral("com.canonical.Unity.LauncherEntry"));
        QCOMPARE(message.member(), QStringLiteral("Update"));
        QVERIFY(message.path().startsWith('/'));
        const QList<QVariant> arguments = message.arguments();
        QString signature;
        for (const QVariant &argument : arguments)
            signature += QString::fromLatin1(QDBusMetaType::typeToSignature(argument.metaType()));
        // One string and one string-to-variant map, in this order, give "s" followed by "a{sv}".
        QCOMPARE(signature, QStringLiteral("sa{sv}"));
        QCOMPARE(arguments.size(), 2);
        QCOMPARE(arguments.at(0).toString(), QStringLiteral("application://quorvel.desktop"));
        const QVariantMap properties = arguments.at(1).toMap();
        // The signature above hides the types inside the map, so the 64-bit type is checked
        // separately; toLongLong() alone would accept a plain int as well.
        QCOMPARE(properties.value("count").metaType(), QMetaType::fromType<qint64>());
        QCOMPARE(properties.value("count").toLongLong(), qint64(count));
        QCOMPARE(properties.value("count-visible"), QVariant(visible));
    }

    void publishingWithoutABusIsHarmless()
    {
        // The address names a socket that doesn't exist, so connecting fails. There is nothing to
        // compare: the test passes if publish() returns.
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quorvel-test-bus");
        Badge::publish(2);
    }
};

QV_TEST_MAIN(TestBadge)
#include "tst_badge.moc"
