/*
 * Checks how settings fall back to registered defaults, how stored values override them, and how
 * the clock can be held at a chosen moment. The tests share one settings store, so those that
 * write a key remove it again, and the clock test ends by resetting the clock.
 */
#include "QvTest.h"

#include "platform/Clock.h"
#include "platform/Settings.h"

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void firstStartReadsRegisteredDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("expected");
        QTest::newRow("loadLastOpenFile") << "loadLastOpenFile" << QVariant(true);
        QTest::newRow("listDateFormat") << "listDateFormat" << QVariant(3);
        QTest::newRow("sortingColumn") << "sortingColumn" << QVariant(QStringLiteral("Day_Col"));
        QTest::newRow("drawerWidth") << "drawerWidth" << QVariant(300.0);
        QTest::newRow("pausedReminderInterval") << "pausedReminderInterval" << QVariant(5);
        QTest::newRow("saveOnExit") << "saveOnExit" << QVariant(false);
        QTest::newRow("defaultTime") << "defaultTime" << QVariant(QTime(8, 0));
    }
    void firstStartReadsRegisteredDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QVariant, expected);
        // A stored value would hide the registered default, so the key must be absent before the
        // comparison means anything.
        QVERIFY(!Settings::isStored(key));
        QCOMPARE(Settings::value(key), expected);
    }

    void unregisteredKeysReadEmpty()
    {
        // A key with neither a stored value nor a default gives an invalid QVariant, which the
        // typed readers turn into an empty string, 0 or false.
        QVERIFY(!Settings::value(QStringLiteral("LastOpenFile")).isValid());
        QCOMPARE(Settings::stringValue(QStringLiteral("LastOpenFile")), QString());
        QCOMPARE(Settings::intValue(QStringLiteral("defaultEntryMode")), 0);
        QCOMPARE(Settings::boolValue(QStringLiteral("isPauseEditorHidden")), false);
    }

    void colorsKeepFourComponents()
    {
        const QColor project = Settings::colorValue(QStringLiteral("projectColor"));
        QCOMPARE(project.redF(), 1.0f);
        // QColor keeps each component in 16 bits, so 0.56 comes back as the nearest multiple of
        // 1/65535 and needs a tolerance, while 1.0 is exact.
        QVERIFY(qAbs(project.greenF() - 0.56f) < 1e-4);
        QVERIFY(qAbs(project.blueF() - 0.53f) < 1e-4);
        const QColor translucent = QColor::fromRgbF(0.1f, 0.2f, 0.3f, 0.4f);
        Settings::setColor(QStringLiteral("unfinishedEntryColor"), translucent);
        Settings::sync();
        const QColor back = Settings::colorValue(QStringLiteral("unfinishedEntryColor"));
        // Compared with the QColor and not with 0.4f, since the colour was already rounded when it
        // was built.
        QCOMPARE(back.alphaF(), translucent.alphaF());
        QCOMPARE(back.blueF(), translucent.blueF());
        Settings::remove(QStringLiteral("unfinishedEntryColor"));
    }

    void writingOverridesAndRemovingRestoresDefault()
    {
        Settings::setValue(QStringLiteral("listDateFormat"), 1);
        QCOMPARE(Settings::intValue(QStringLiteral("listDateFormat")), 1);
        Settings::remove(QStringLiteral("listDateFormat"));
        QCOMPARE(Settings::intValue(QStringLiteral("listDateFormat")), 3);
    }

    void clockCanBeFixed()
    {
        const QDateTime moment(QDate(2009, 3, 5), QTime(14, 22));
        Clock::setTime(moment);
        QCOMPARE(Clock::currentDateTime(), moment);
        // The step is in seconds, so 14:22 becomes 14:23.
        Clock::advance(60);
        QCOMPARE(Clock::currentDateTime(), moment.addSecs(60));
        Clock::resetTime();
        QVERIFY(!Clock::isFixed());
    }
};

QV_TEST_MAIN(TestSettings)
#include "tst_settings.moc"
