/*
 * Maps encoding numbers to ICU converters and converts text in both directions. A fixed table
 * holds the known encodings; those that ICU can open are picked out once, and the lookups by
 * number, display name or ICU name search that selection. encode and decode resolve their number
 * through byNumber and then open a converter of their own for the call, so no converter state is
 * carried from one conversion to the next.
 */
#include "Encodings.h"

#include <QCoreApplication>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <algorithm>
#include <memory>

namespace {

// A row of the table below. The number is the key that callers keep, so changing one would make a
// remembered choice name another encoding or none.
struct KnownEncoding
{
    int number;
    // Passed to ucnv_open, so it may be an alias and need not equal ICU's canonical name.
    const char *icuName;
    // The untranslated source text; infoFor translates it.
    const char *displayName;
};

// Numbers beyond the classic ones are the platform's "foreign" form: 0x80000000 | its encoding code.
constexpr int foreign(unsigned code)
{
    // The bits are combined as unsigned because 0x80000000 does not fit in an int. The cast makes
    // these numbers negative: foreign(0x0400) is -2147482624.
    return int(0x80000000u | code);
}

// clang-format off
constexpr KnownEncoding knownEncodings[] = {
    {1, "US-ASCII", QT_TRANSLATE_NOOP("Encodings", "Western (ASCII)")},
    {3, "EUC-JP", QT_TRANSLATE_NOOP("Encodings", "Japanese (EUC)")},
    {4, "UTF-8", QT_TRANSLATE_NOOP("Encodings", "Unicode (UTF-8)")},
    {5, "ISO-8859-1", QT_TRANSLATE_NOOP("Encodings", "Western (ISO Latin 1)")},
    {8, "Shift_JIS", QT_TRANSLATE_NOOP("Encodings", "Japanese (Shift JIS)")},
    {9, "ISO-8859-2", QT_TRANSLATE_NOOP("Encodings", "Central European (ISO Latin 2)")},
    {10, "UTF-16", QT_TRANSLATE_NOOP("Encodings", "Unicode (UTF-16)")},
    {11, "windows-1251", QT_TRANSLATE_NOOP("Encodings", "Cyrillic (Windows)")},
    {12, "windows-1252", QT_TRANSLATE_NOOP("Encodings", "Western (Windows Latin 1)")},
    {13, "windows-1253", QT_TRANSLATE_NOOP("Encodings", "Greek (Windows)")},
    {14, "windows-1254", QT_TRANSLATE_NOOP("Encodings", "Turkish (Windows Latin 5)")},
    {15, "windows-1250", QT_TRANSLATE_NOOP("Encodings", "Central European (Windows Latin 2)")},
    {21, "ISO-2022-JP", QT_TRANSLATE_NOOP("Encodings", "Japanese (ISO 2022-JP)")},
    {30, "macintosh", QT_TRANSLATE_NOOP("Encodings", "Western (Mac OS Roman)")},
    {foreign(0x0100) | 0x10000000, "UTF-16BE", QT_TRANSLATE_NOOP("Encodings", "Unicode (UTF-16BE)")},
    {foreign(0x0100) | 0x14000000, "UTF-16LE", QT_TRANSLATE_NOOP("Encodings", "Unicode (UTF-16LE)")},
    {foreign(0x0100) | 0x0c000000, "UTF-32", QT_TRANSLATE_NOOP("Encodings", "Unicode (UTF-32)")},
    {foreign(0x0006), "x-mac-greek", QT_TRANSLATE_NOOP("Encodings", "Greek (Mac OS)")},
    {foreign(0x0007), "x-mac-cyrillic", QT_TRANSLATE_NOOP("Encodings", "Cyrillic (Mac OS)")},
    {foreign(0x001D), "x-mac-centraleurroman", QT_TRANSLATE_NOOP("Encodings", "Central European (Mac OS)")},
    {foreign(0x0023), "x-mac-turkish", QT_TRANSLATE_NOOP("Encodings", "Turkish (Mac OS)")},
    {foreign(0x0203), "ISO-8859-3", QT_TRANSLATE_NOOP("Encodings", "Western (ISO Latin 3)")},
    {foreign(0x0204), "ISO-8859-4", QT_TRANSLATE_NOOP("Encodings", "Central European (ISO Latin 4)")},
    {foreign(0x0205), "ISO-8859-5", QT_TRANSLATE_NOOP("Encodings", "Cyrillic (ISO 8859-5)")},
    {foreign(0x0206), "ISO-8859-6", QT_TRANSLATE_NOOP("Encodings", "Arabic (ISO 8859-6)")},
    {foreign(0x0207), "ISO-8859-7", QT_TRANSLATE_NOOP("Encodings", "Greek (ISO 8859-7)")},
    {foreign(0x0208), "ISO-8859-8", QT_TRANSLATE_NOOP("Encodings", "Hebrew (ISO 8859-8)")},
    {foreign(0x0209), "ISO-8859-9", QT_TRANSLATE_NOOP("Encodings", "Turkish (ISO Latin 5)")},
    {foreign(0x020A), "ISO-8859-10", QT_TRANSLATE_NOOP("Encodings", "Nordic (ISO Latin 6)")},
    {foreign(0x020D), "ISO-8859-13", QT_TRANSLATE_NOOP("Encodings", "Baltic (ISO Latin 7)")},
    {foreign(0x020F), "ISO-8859-15", QT_TRANSLATE_NOOP("Encodings", "Western (ISO Latin 9)")},
    {foreign(0x0400), "IBM437", QT_TRANSLATE_NOOP("Encodings", "Latin-US (DOS)")},
    {foreign(0x0410), "IBM850", QT_TRANSLATE_NOOP("Encodings", "Western (DOS Latin 1)")},
    {foreign(0x0413), "IBM866", QT_TRANSLATE_NOOP("Encodings", "Cyrillic (DOS)")},
    {foreign(0x0505), "windows-1255", QT_TRANSLATE_NOOP("Encodings", "Hebrew (Windows)")},
    {foreign(0x0506), "windows-1256", QT_TRANSLATE_NOOP("Encodings", "Arabic (Windows)")},
    {foreign(0x0507), "windows-1257", QT_TRANSLATE_NOOP("Encodings", "Baltic (Windows)")},
    {foreign(0x0508), "windows-1258", QT_TRANSLATE_NOOP("Encodings", "Vietnamese (Windows)")},
    {foreign(0x0632), "GB18030", QT_TRANSLATE_NOOP("Encodings", "Chinese (GB 18030)")},
    {foreign(0x0631), "GBK", QT_TRANSLATE_NOOP("Encodings", "Chinese Simplified (GBK)")},
    {foreign(0x0940), "EUC-KR", QT_TRANSLATE_NOOP("Encodings", "Korean (EUC)")},
    {foreign(0x0A01), "Big5", QT_TRANSLATE_NOOP("Encodings", "Chinese Traditional (Big 5)")},
    {foreign(0x0A02), "KOI8-R", QT_TRANSLATE_NOOP("Encodings", "Cyrillic (KOI8-R)")},
    {foreign(0x0A08), "KOI8-U", QT_TRANSLATE_NOOP("Encodings", "Ukrainian (KOI8-U)")},
    {foreign(0x0C01), "ibm-874", QT_TRANSLATE_NOOP("Encodings", "Thai (Windows, DOS)")},
};
// clang-format on

struct ConverterCloser
{
    // unique_ptr calls this for non-null pointers only, so an empty Converter closes nothing.
    void operator()(UConverter *converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter openConverter(const char *icuName)
{
    // ICU functions return at once when handed a status that already holds a failure, so each
    // status must start at U_ZERO_ERROR.
    UErrorCode status = U_ZERO_ERROR;
    Converter converter(ucnv_open(icuName, &status));
    // Warnings do not count as failures here; a real failure gives an empty Converter, which
    // callers test for.
    if (U_FAILURE(status))
        return {};
    return converter;
}

// ICU's canonical name, so that aliases compare equal.
QByteArray canonicalName(const QByteArray &name)
{
    // The name is asked of an opened converter: "latin1" and "ISO-8859-1" both yield "ISO-8859-1".
    // A name ICU cannot open yields an empty array.
    const Converter converter = openConverter(name.constData());
    if (!converter)
        return {};
    UErrorCode status = U_ZERO_ERROR;
    const char *canonical = ucnv_getName(converter.get(), &status);
    // The name is copied into the QByteArray because the converter that supplied it is closed on
    // return.
    return U_SUCCESS(status) ? QByteArray(canonical) : QByteArray();
}

const QList<const KnownEncoding *> &convertibleEncodings()
{
    // Built once, on first use, since testing a row means opening a converter. The pointers stay
    // valid because the table has static storage, and the list keeps the table's order.
    static const QList<const KnownEncoding *> list = [] {
        QList<const KnownEncoding *> result;
        for (const KnownEncoding &known : knownEncodings) {
            if (openConverter(known.icuName))
                result.append(&known);
        }
        return result;
    }();
    return list;
}

EncodingInfo infoFor(const KnownEncoding &known)
{
    // Translated at each call and not cached, so the name follows the translators installed at
    // that moment.
    return { known.number, QByteArray(known.icuName), QCoreApplication::translate("Encodings", known.displayName) };
}

QString conversionError(const QString &text, qsizetype index, const QString &displayName)
{
    // A surrogate pair is joined into one code point, so D83D DE00 is reported as U+1F600. A high
    // surrogate at the very end is reported as it stands, and an index outside the text gives 0.
    const char32_t codePoint = index >= 0 && index < text.size()
        ? (text.at(index).isHighSurrogate() && index + 1 < text.size()
                ? QChar::surrogateToUcs4(text.at(index), text.at(index + 1))
                : text.at(index).unicode())
        : 0;
    // Padded to four digits: the code 0xE9 becomes U+00E9.
    return QCoreApplication::translate("Encodings", "The character U+%1 cannot be written in the encoding \"%2\".")
        .arg(QString::number(uint(codePoint), 16).toUpper().rightJustified(4, QLatin1Char('0')), displayName);
}

} // namespace

QList<EncodingInfo> Encodings::available()
{
    QList<EncodingInfo> result;
    for (const KnownEncoding *known : convertibleEncodings())
        result.append(infoFor(*known));
    // QString's operator< compares code units, so the order does not depend on the locale's
    // collation.
    std::sort(result.begin(), result.end(),
        [](const EncodingInfo &a, const EncodingInfo &b) { return a.displayName < b.displayName; });
    return result;
}

std::optional<EncodingInfo> Encodings::byNumber(int number)
{
    // A number that is in the table but whose converter ICU cannot open is treated as unknown.
    for (const KnownEncoding *known : convertibleEncodings()) {
        if (known->number == number)
            return infoFor(*known);
    }
    return std::nullopt;
}

std::optional<int> Encodings::numberForDisplayName(const QString &displayName)
{
    // Compares translated names, so a name from another interface language may not match. The
    // search runs in sorted order, which decides between equal names.
    for (const EncodingInfo &info : available()) {
        if (info.displayName == displayName)
            return info.number;
    }
    return std::nullopt;
}

std::optional<int> Encodings::numberForName(const QString &name)
{
    // Display names win over ICU names; the ICU lookup runs only when no display name matches.
    if (const std::optional<int> byDisplay = numberForDisplayName(name))
        return byDisplay;
    const QByteArray wanted = canonicalName(name.toLatin1());
    if (wanted.isEmpty())
        return std::nullopt;
    // Both sides are reduced to canonical names, so any alias finds its row. This opens a
    // converter for each row up to the match.
    for (const KnownEncoding *known : convertibleEncodings()) {
        if (canonicalName(known->icuName) == wanted)
            return known->number;
    }
    return std::nullopt;
}

Encodings::Result Encodings::encode(const QString &text, int number, Loss loss)
{
    Result result;
    // An unknown number leaves bytes unset and failedAt at -1, which tells this failure apart from
    // an unwritable character.
    const std::optional<EncodingInfo> info = byNumber(number);
    if (!info) {
        result.errorString = QCoreApplication::translate("Encodings", "Unknown text encoding %1.").arg(number);
        return result;
    }
    const Converter converter = openConverter(info->icuName.constData());
    UErrorCode status = U_ZERO_ERROR;
    // ICU substitutes by default, so refusing needs the stop callback, while allowing loss needs
    // only a different substitute text.
    if (loss == Loss::Refused) {
        ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    } else {
        // A visible question mark rather than the encoding's control-character substitute; an encoding
        // without "?" keeps its own substitute.
        UErrorCode substStatus = U_ZERO_ERROR;
        ucnv_setSubstString(converter.get(), u"?", 1, &substStatus);
    }

    // QString and ICU both use 16-bit units. ICU moves source forward as it reads; sourceStart
    // stays put so that a failure can be turned into an index.
    const auto *source = reinterpret_cast<const UChar *>(text.utf16());
    const UChar *const sourceStart = source;
    const UChar *const sourceEnd = source + text.size();
    QByteArray bytes;
    // The first guess usually suffices: at three bytes per unit, 100 units get 316 bytes. The
    // extra 16 leave room for a byte order mark or escape sequences.
    bytes.resize(std::max<qsizetype>(64, text.size() * ucnv_getMaxCharSize(converter.get()) + 16));
    char *target = bytes.data();
    for (;;) {
        // Reset for each round, because the overflow status of the last one would make ICU return
        // without converting.
        status = U_ZERO_ERROR;
        char *const targetEnd = bytes.data() + bytes.size();
        // The flush argument is true because the whole text is supplied; it lets stateful
        // encodings such as ISO-2022-JP write their closing sequence.
        ucnv_fromUnicode(converter.get(), &target, targetEnd, &source, sourceEnd, nullptr, true, &status);
        if (status == U_BUFFER_OVERFLOW_ERROR) {
            // Resizing can move the data, so the write position is kept as an offset and rebuilt.
            // The converter holds its pending output and source keeps its place, so the next round
            // continues without losing or repeating anything.
            const qsizetype written = target - bytes.data();
            bytes.resize(bytes.size() * 2);
            target = bytes.data() + written;
            continue;
        }
        break;
    }
    if (U_FAILURE(status)) {
        // Holds the units ICU stopped at; one code point takes at most two.
        UChar invalid[4];
        int8_t invalidLength = 4;
        UErrorCode invalidStatus = U_ZERO_ERROR;
        ucnv_getInvalidUChars(converter.get(), invalid, &invalidLength, &invalidStatus);
        // ICU has already read past the offending character, so its length is subtracted. For
        // "a€b" in ISO-8859-1, source stands at 2 and the length is 1, giving index 1.
        result.failedAt = (source - sourceStart) - (U_SUCCESS(invalidStatus) ? invalidLength : 0);
        result.errorString = conversionError(text, result.failedAt, info->displayName);
        return result;
    }
    // Cuts off the unused room. bytes is set only on this path, so its presence marks success.
    bytes.resize(target - bytes.data());
    result.bytes = bytes;
    return result;
}

std::optional<QString> Encodings::decode(const QByteArray &bytes, int number)
{
    const std::optional<EncodingInfo> info = byNumber(number);
    if (!info)
        return std::nullopt;
    const Converter converter = openConverter(info->icuName.constData());
    // Two units per byte plus two: 10 bytes get room for 22 units. The content may start
    // uninitialized because the text is cut to the converted length below.
    QString text(bytes.size() * 2 + 2, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()), int32_t(text.size()),
        bytes.constData(), int32_t(bytes.size()), &status);
    // Malformed bytes do not end up here: ICU's default callback replaces them with a substitute
    // character and goes on. Running out of room does count as a failure.
    if (U_FAILURE(status))
        return std::nullopt;
    text.resize(length);
    return text;
}
