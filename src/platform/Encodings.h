#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The text encodings offered for CSV and plain-text exports, converted through ICU.
//
// An encoding is known by its number, the value the export sheet hands to a format as its context.
// The numbers follow the classic platform numbering where one exists (UTF-8 is 4, Mac OS Roman 30),
// so a number remembered by an earlier version still names the same encoding.
struct EncodingInfo
{
    int number = 0;
    QByteArray icuName;
    QString displayName;
};

class Encodings
{
public:
    static constexpr int utf8 = 4;
    static constexpr int macOSRoman = 30;

    // Every encoding this ICU can convert to, sorted by display name (plain text comparison).
    static QList<EncodingInfo> available();
    static std::optional<EncodingInfo> byNumber(int number);
    // The first encoding whose display name equals the text (the rule of the encoding popups).
    static std::optional<int> numberForDisplayName(const QString &displayName);
    // An ICU or IANA name or alias ("UTF-8", "latin1", "macintosh", "windows-1252") or a display name.
    static std::optional<int> numberForName(const QString &name);

    enum class Loss { Allowed, Refused };

    struct Result
    {
        std::optional<QByteArray> bytes;
        // With Loss::Refused: the index (in UTF-16 units) of the first character the encoding cannot hold.
        qsizetype failedAt = -1;
        QString errorString;
    };

    // Loss::Allowed replaces characters the encoding cannot hold with a substitute ("?" where the
    // encoding has one); Loss::Refused fails instead of writing anything.
    static Result encode(const QString &text, int number, Loss loss);
    static std::optional<QString> decode(const QByteArray &bytes, int number);
};
