#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QTime>
#include <QVariant>

#include <utility>

// The user's settings with registered defaults. Every read goes to the store at the moment of use;
// a key that was never written answers its registered default, and a key without a registered
// default answers an empty, zero or false value. Registering never writes to the store.
//
// The store is QSettings (organisation "Ostrevel", application "Quorvel3"), so it lives under
// $XDG_CONFIG_HOME/Ostrevel/Quorvel3.conf.
class Settings
{
public:
    static constexpr const char *organisationName = "Ostrevel";
    static constexpr const char *applicationName = "Quorvel3";
    // The earlier major version's settings file name (same organisation).
    static constexpr const char *earlierApplicationName = "Quorvel";

    // The registered defaults, in registration order.
    static const QList<std::pair<QString, QVariant>> &registeredDefaults();
    static QVariant registeredDefault(const QString &key);

    // The stored value, else the registered default, else an invalid QVariant.
    static QVariant value(const QString &key);
    static bool boolValue(const QString &key);
    static int intValue(const QString &key);
    static double doubleValue(const QString &key);
    static QString stringValue(const QString &key);
    static QTime timeValue(const QString &key);
    // Colours keep all four components (stored as "r g b a" in floating point).
    static QColor colorValue(const QString &key);

    static void setValue(const QString &key, const QVariant &value);
    static void setColor(const QString &key, const QColor &color);
    static void remove(const QString &key);
    // Whether the store itself holds the key (registered defaults do not count).
    static bool isStored(const QString &key);
    static void sync();

    // The path of the settings file of this version and of the earlier one.
    static QString settingsFilePath();
    static QString earlierSettingsFilePath();

    static QString encodeColor(const QColor &color);
    static QColor decodeColor(const QVariant &stored);
};
