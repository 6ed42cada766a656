/*
 * Checks how TagStorage turns comma-separated text into an ordered set of tags, keeps that set in
 * a keyed archive and answers completion requests from it. Text enters through learnFromField() or
 * the add methods; results are read back from the object and, where storage matters, from a second
 * TagStorage opened on the same path. Tests work on their own file names, so no tags pass from one
 * to the next.
 */
#include "QvTest.h"

#include "people/TagStorage.h"
#include "platform/KeyedArchive.h"

namespace {

// Deletes an old file but does not create the folder, so a test that writes the file itself must
// make the folder first.
QString freshPath(const char *name)
{
    const QString path = qvtest::homePath() + QStringLiteral("/tags/") + QLatin1String(name) + QStringLiteral(".plist");
    QFile::remove(path);
    return path;
}

} // namespace

class TestTags : public QObject
{
    Q_OBJECT

private slots:
    void sheetsAddTagsAndTheFileKeepsThem();
    void completion_data();
    void completion();
    void editorReplacesTheSet();
    void splittingKeepsEveryPiece();
    void missingOrDamagedFile();
};

void TestTags::sheetsAddTagsAndTheFileKeepsThem()
{
    const QString path = freshPath("learn");
    {
        // The block destroys this storage before the file is read, so only the file can carry the
        // tags to the checks below.
        TagStorage storage(path);
        QSignalSpy changed(&storage, &TagStorage::tagsChanged);
        storage.learnFromField(TagStorage::Field::ProjectSheet, QStringLiteral("home,work"));
        storage.learnFromField(TagStorage::Field::EntrySheet, QStringLiteral("work,travel"));
        storage.learnFromField(TagStorage::Field::FlatFeeSheet, QStringLiteral("Work"));
        // Order of first appearance is kept and case counts: the second "work" is a repeat, while
        // "Work" is a new tag.
        QCOMPARE(storage.tags(), (QStringList { "home", "work", "travel", "Work" }));
        // The signal comes once per call, not once per tag: three calls add four tags.
        QCOMPARE(changed.count(), 3);
    }
    // The file is a keyed archive whose root is the array of strings.
    QCOMPARE(KeyedArchive::readFile(path).value_or(QVariant()).toList(),
        (QVariantList { "home", "work", "travel", "Work" }));
    QCOMPARE(TagStorage(path).tags(), (QStringList { "home", "work", "travel", "Work" }));
}

void TestTags::completion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("prefix, case-sensitive") << "wo" << QStringList { "work", "workshop" };
    QTest::newRow("upper case") << "W" << QStringList { "Wood" };
    QTest::newRow("whole tag") << "work" << QStringList { "work", "workshop" };
    // An empty prefix matches every tag, and matches come in stored order, not sorted.
    QTest::newRow("nothing typed") << "" << QStringList { "work", "home", "workshop", "Wood", " work" };
    QTest::newRow("no match") << "x" << QStringList {};
    QTest::newRow("leading space is part of the tag") << " " << QStringList { " work" };
}

void TestTags::completion()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, expected);
    TagStorage storage(freshPath("complete"));
    storage.addTagsFromArray({ "work", "home", "workshop", "Wood", " work" });
    QCOMPARE(storage.completionsForSubstring(typed), expected);
}

void TestTags::editorReplacesTheSet()
{
    const QString path = freshPath("editor");
    TagStorage storage(path);
    QCOMPARE(storage.editorText(), QString());
    storage.addTagsFromString(QStringLiteral("home,work,travel"));
    QCOMPARE(storage.editorText(), QStringLiteral("home,work,travel"));

    // Removing a token in the editor removes the tag from the set and from the file.
    storage.learnFromField(TagStorage::Field::TagsEditor, QStringLiteral("home,travel"));
    // A sheet field would only have added tags; TagsEditor makes the text the whole set, so "work"
    // goes.
    QCOMPARE(storage.tags(), (QStringList { "home", "travel" }));
    QCOMPARE(TagStorage(path).tags(), (QStringList { "home", "travel" }));

    // Ending an edit with no panel visible learns the empty tag.
    storage.learnFromField(TagStorage::Field::None, QStringLiteral("ignored"));
    // The text passed with None is not used, and the two existing tags stay.
    QCOMPARE(storage.tags(), (QStringList { "home", "travel", "" }));
}

void TestTags::splittingKeepsEveryPiece()
{
    QCOMPARE(TagStorage::splitTags(QStringLiteral("a,,b, c")), (QStringList { "a", "", "b", " c" }));
    // Empty text gives one empty piece rather than an empty list.
    QCOMPARE(TagStorage::splitTags(QString()), QStringList { QString() });
    QCOMPARE(TagStorage::joinTags({ "a", "", "b" }), QStringLiteral("a,,b"));
}

void TestTags::missingOrDamagedFile()
{
    QVERIFY(TagStorage(freshPath("missing")).tags().isEmpty());

    const QString damaged = freshPath("damaged");
    QDir().mkpath(QFileInfo(damaged).absolutePath());
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("bplist00 this is not a property list");
    file.close();
    // Must be set before the load; QTest also fails the test if the announced warning never
    // arrives.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to load tags")));
    QVERIFY(TagStorage(damaged).tags().isEmpty());

    // Non-strings and repeats in a file written elsewhere are skipped.
    const QString mixed = freshPath("mixed");
    QVERIFY(KeyedArchive::writeFile(mixed, QVariantList { "a", 5, "b", "a", QVariant() }));
    QCOMPARE(TagStorage(mixed).tags(), (QStringList { "a", "b" }));
}

QV_TEST_MAIN(TestTags)
#include "tst_tags.moc"
