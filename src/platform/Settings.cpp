/*
 * Reads and writes the user's settings through QSettings, with a fixed table of defaults behind
 * it. A typed getter asks value(), which tries the store first and the table second, and then
 * converts the result, so stored values and defaults go through the same conversion. Colours are
 * kept as text in both places, written by encodeColor() and read by decodeColor(). Each thread has
 * its own QSettings object, created on first use, while the table of defaults is shared by the
 * whole process.
 */
#include "Settings.h"

#include <QSettings>
#include <QStandardPaths>

namespace {

// Encodes a default just as setColor() encodes a stored colour, so colorValue() can decode either
// one.
QVariant colorDefault(double r, double g, double b, double a)
{
    return Settings::encodeColor(QColor::fromRgbF(float(r), float(g), float(b), float(a)));
}

QList<std::pair<QString, QVariant>> makeDefaults()
{
    // An entry holding an empty QString is still a valid QVariant, which sets it apart from a key
    // that is not registered. The types matter too, because value() hands a default out
    // unconverted.
    return {
        {"defaultTime", QTime(8, 0)},
        {"loadLastOpenFile", true},
        {"StartingDirectory", QString()},
        {"DrawerState", 0},
        {"saveOnExit", false},
        {"listDateFormat", 3},
        {"hourlyWage", 0.0},
        {"useProjectColor", true},
        {"useUnfinishedEntryColor", true},
        {"useAlternateBackground", true},
        {"useGridLines", true},
        {"showDockBadge", true},
        {"sortingColumn", QStringLiteral("Day_Col")},
        {"sortAscending", true},
        {"showInfo", true},
        {"hideFadedProjects", false},
        {"useRemote", false},
        {"drawerWidth", 300.0},
        {"showDescriptionColumn", true},
        {"showStateColumn", true},
        {"showActionColumn", true},
        {"showDurationColumn", true},
        {"isDropBoxHidden", false},
        {"crashProtection", true},
        {"showStatusMenuItem", true},
        {"isQuickFiltersHidden", false},
        {"firstDayOfWeek", 0},
        {"useReminders", false},
        {"useRunningReminder", false},
        {"usePauseReminder", true},
        {"runningReminderInterval", 15},
        {"pausedReminderInterval", 5},
        {"reminderType", 0},
        {"startedFirstTime", true},
        {"projectColor", colorDefault(1.0, 0.56, 0.53, 1.0)},
        {"unfinishedEntryColor", colorDefault(1.0, 1.0, 0.67, 1.0)},
        {"selectedFilterName", QString()},
        // Not in the original table: the address the welcome question opens. A setting rather than a
        // built-in constant, so a packager can point it elsewhere.
        {"makerWebsite", QStringLiteral("https://www.ostrevel.example/quorvel")},
    };
}

QSettings &store()
{
    // QSettings is reentrant, not thread-safe; the store is only touched from the main thread or
    // from a caller that serialises access itself.
    thread_local QSettings settings(QSettings::NativeFormat, QSettings::UserScope, Settings::organisationName,
                                    Settings::applicationName);
    return settings;
}

} // namespace

const QList<std::pair<QString, QVariant>> &Settings::registeredDefaults()
{
    // Built on first use and kept until the program ends, so the returned reference stays valid.
    static const QList<std::pair<QString, QVariant>> defaults = makeDefaults();
    return defaults;
}

QVariant Settings::registeredDefault(const QString &key)
{
    // The first match wins, so a duplicate key further down the table would have no effect here.
    for (const auto &[name, value] : registeredDefaults()) {
        if (name == key)
            return value;
    }
    return {};
}

QVariant Settings::value(const QString &key)
{
    QSettings &s = store();
    // Testing for presence rather than content lets a stored false, 0 or empty text override the
    // default.
    if (s.contains(key))
        return s.value(key);
    return registeredDefault(key);
}

bool Settings::boolValue(const QString &key)
{
    const QVariant v = value(key);
    // A flag reread from the settings file can arrive as text: toBool() takes empty text, "0" and
    // "false" as false and other text as true.
    return v.isValid() && v.toBool();
}

int Settings::intValue(const QString &key)
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Bool)
        return v.toBool() ? 1 : 0;
    return v.toInt();
}

double Settings::doubleValue(const QString &key)
{
    return value(key).toDouble();
}

QString Settings::stringValue(const QString &key)
{
    return value(key).toString();
}

QTime Settings::timeValue(const QString &key)
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QTime)
        return v.toTime();
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().time();
    // Text has to match the pattern in full: "08:30" gives half past eight, while "08:30:00" or
    // empty text gives an invalid QTime.
    return QTime::fromString(v.toString(), QStringLiteral("HH:mm"));
}

QColor Settings::colorValue(const QString &key)
{
    return decodeColor(value(key));
}

void Settings::setValue(const QString &key, const QVariant &value)
{
    store().setValue(key, value);
}

void Settings::setColor(const QString &key, const QColor &color)
{
    store().setValue(key, encodeColor(color));
}

void Settings::remove(const QString &key)
{
    // QSettings also removes the keys nested below this one, and an empty key clears them all.
    store().remove(key);
}

bool Settings::isStored(const QString &key)
{
    return store().contains(key);
}

void Settings::sync()
{
    store().sync();
}

QString Settings::settingsFilePath()
{
    return store().fileName();
}

QString Settings::earlierSettingsFilePath()
{
    // This object serves only to work out the path; nothing is written through it.
    QSettings earlier(QSettings::NativeFormat, QSettings::UserScope, organisationName, earlierApplicationName);
    return earlier.fileName();
}

QString Settings::encodeColor(const QColor &color)
{
    // A colour in another model, such as HSV, becomes RGB here, so the model itself is not kept.
    const QColor c = color.toRgb();
    // Nine significant digits are enough to restore a float exactly. Opaque red becomes "1 0 0 1".
    // The decimal sign is a point in every locale, which is what toFloat() expects when decoding.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(c.redF(), 0, 'g', 9)
        .arg(c.greenF(), 0, 'g', 9)
        .arg(c.blueF(), 0, 'g', 9)
        .arg(c.alphaF(), 0, 'g', 9);
}

QColor Settings::decodeColor(const QVariant &stored)
{
    if (stored.typeId() == QMetaType::QColor)
        return stored.value<QColor>();
    const QStringList parts = stored.toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A key with no value yields no parts and ends here as an invalid colour. So does "1 0.5 0",
    // because alpha is required.
    if (parts.size() != 4)
        return {};
    float components[4];
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        components[i] = parts[i].toFloat(&ok);
        if (!ok)
            return {};
    }
    return QColor::fromRgbF(components[0], components[1], components[2], components[3]);
}
