/*
 * Turns vCard text into VCardPerson records in stages: unfold joins continued lines, parseLine
 * splits each one into name, parameters and value, and applyLine stores the values it knows in the
 * card being built. VCard::parse drives these stages and tracks where cards open and close. Text
 * is handled as bytes until a value is final, so a UTF-8 character cut in two by line folding is
 * whole again before it is decoded. A line that cannot be split is skipped and parsing goes on
 * with the next.
 */
#include "VCard.h"

#include <QByteArrayList>
#include <optional>

namespace {

struct ContentLine
{
    // Kept in the case it was written, without the group prefix; code that compares it has to
    // ignore case.
    QByteArray name;
    QList<std::pair<QByteArray, QByteArray>> parameters;
    QByteArray value;

    // Looks at every parameter of that name and at each comma-separated item, so "TYPE=HOME,b"
    // matches both "home" and "B".
    bool hasParameter(const QByteArray &parameterName, const QByteArray &parameterValue) const
    {
        for (const auto &[key, value] : parameters) {
            if (key.compare(parameterName, Qt::CaseInsensitive) != 0)
                continue;
            for (const QByteArray &item : value.split(','))
                if (item.trimmed().compare(parameterValue, Qt::CaseInsensitive) == 0)
                    return true;
        }
        return false;
    }
};

// A line that starts with a space or a tab continues the previous one (RFC 6350 3.2).
QByteArrayList unfold(const QByteArray &text)
{
    QByteArrayList lines;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArray line = text.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // Exactly one blank is removed, and further ones belong to the value: "NOTE:ab" followed
        // by "  cd" gives "NOTE:ab cd". A continuation with no line before it is kept as a line of
        // its own.
        if (!lines.isEmpty() && !line.isEmpty() && (line.at(0) == ' ' || line.at(0) == '\t'))
            lines.last().append(QByteArrayView(line).sliced(1));
        else
            lines.append(line);
        start = end + 1;
    }
    return lines;
}

// name *(";" param) ":" value, with an optional "group." before the name. Parameter values may be
// quoted, and a quoted value may hold ";" and ":".
std::optional<ContentLine> parseLine(const QByteArray &line)
{
    ContentLine result;
    qsizetype position = 0;
    const qsizetype size = line.size();
    while (position < size && line.at(position) != ';' && line.at(position) != ':')
        ++position;
    // Neither ";" nor ":" was found, so there is no property here; blank lines end up here too.
    if (position == size)
        return std::nullopt;
    result.name = line.left(position).trimmed();
    // "item1.EMAIL" becomes "EMAIL".
    if (const qsizetype dot = result.name.lastIndexOf('.'); dot >= 0)
        result.name = result.name.mid(dot + 1);
    while (position < size && line.at(position) == ';') {
        ++position;
        const qsizetype nameStart = position;
        while (position < size && !QByteArrayView(";:=").contains(line.at(position)))
            ++position;
        const QByteArray parameterName = line.mid(nameStart, position - nameStart).trimmed();
        QByteArray parameterValue;
        if (position < size && line.at(position) == '=') {
            ++position;
            while (position < size && line.at(position) != ';' && line.at(position) != ':') {
                if (line.at(position) == '"') {
                    // Jumping to the closing quote takes ";" and ":" inside the quotes as plain
                    // text. The quotes themselves are dropped, and a quote that is never closed
                    // rejects the whole line.
                    const qsizetype close = line.indexOf('"', position + 1);
                    if (close < 0)
                        return std::nullopt;
                    parameterValue.append(line.mid(position + 1, close - position - 1));
                    position = close + 1;
                } else {
                    parameterValue.append(line.at(position++));
                }
            }
            result.parameters.append({ parameterName, parameterValue });
        } else {
            // vCard 2.1 writes bare values ("PHOTO;JPEG;BASE64:"): keep them as types.
            result.parameters.append({ QByteArray("TYPE"), parameterName });
        }
    }
    if (position >= size || line.at(position) != ':')
        return std::nullopt;
    // The value stays escaped, because components() must still tell "\;" from a separating ";".
    result.value = line.mid(position + 1);
    return result;
}

// Replaces each backslash pair by its second character, or by a line break for "\n" and "\N". A
// lone backslash at the very end is kept as it is.
QString unescapeText(QByteArrayView value)
{
    QByteArray out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        if (c != '\\' || i + 1 == value.size()) {
            out.append(c);
            continue;
        }
        const char next = value.at(++i);
        out.append(next == 'n' || next == 'N' ? '\n' : next);
    }
    return QString::fromUtf8(out);
}

// The components of a structured value (N, ORG), split at every unescaped ";".
QStringList components(const QByteArray &value)
{
    QStringList parts;
    const QByteArrayView view(value);
    qsizetype start = 0;
    for (qsizetype i = 0; i < view.size(); ++i) {
        // The escaped byte is stepped over, so "Smith\;Jones;Ann" splits into "Smith;Jones" and
        // "Ann".
        if (view.at(i) == '\\') {
            ++i;
        } else if (view.at(i) == ';') {
            parts.append(unescapeText(view.sliced(start, i - start)));
            start = i + 1;
        }
    }
    // The rest after the last ";" is added even when empty, so the list has at least one part.
    parts.append(unescapeText(view.sliced(start)));
    return parts;
}

// Blanks are removed first because the strict decoding mode would fail on them. Data with an error
// gives an empty array instead of a partly decoded picture.
QByteArray decodeBase64(QByteArray data)
{
    data.replace(' ', QByteArray()).replace('\t', QByteArray());
    const auto decoded = QByteArray::fromBase64Encoding(data, QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? decoded.decoded : QByteArray();
}

// data:[<media type>][;base64],<data>
QByteArray decodeDataUri(const QByteArray &uri)
{
    const qsizetype comma = uri.indexOf(',');
    if (comma < 0)
        return {};
    const QByteArray header = uri.left(comma);
    const QByteArray payload = uri.mid(comma + 1);
    if (header.toLower().endsWith(";base64"))
        return decodeBase64(payload);
    return QByteArray::fromPercentEncoding(payload);
}

// The data: form is tested first, as it carries its own encoding mark. TYPE is searched as well as
// ENCODING because parseLine files the bare "BASE64" of vCard 2.1 under TYPE.
QByteArray photoBytes(const ContentLine &line)
{
    if (line.value.left(5).compare("data:", Qt::CaseInsensitive) == 0)
        return decodeDataUri(line.value);
    if (line.hasParameter("ENCODING", "b") || line.hasParameter("ENCODING", "BASE64")
        || line.hasParameter("TYPE", "BASE64") || line.hasParameter("TYPE", "b"))
        return decodeBase64(line.value);
    // A URL (http:, file:, ...) is never followed.
    return {};
}

// A repeated property replaces the earlier value, except PHOTO: the first one that yields bytes is
// kept, so one that cannot be decoded leaves room for the next.
void applyLine(VCardPerson &person, const ContentLine &line)
{
    const QByteArray name = line.name.toUpper();
    if (name == "N") {
        const QStringList parts = components(line.value);
        // value() gives an empty string for a part that is not there: "N:Doe" sets the last name
        // and leaves the first name empty.
        person.lastName = parts.value(0);
        person.firstName = parts.value(1);
    } else if (name == "FN") {
        person.formattedName = unescapeText(line.value);
    } else if (name == "ORG") {
        person.organization = components(line.value).value(0);
    } else if (name == "UID") {
        person.uid = unescapeText(line.value);
    } else if (name == "X-ABUID") {
        person.abUid = unescapeText(line.value);
    } else if (name == "PHOTO" && person.photo.isEmpty()) {
        person.photo = photoBytes(line);
    }
}

} // namespace

QList<VCardPerson> VCard::parse(const QByteArray &text)
{
    QList<VCardPerson> people;
    if (text.size() > maximumInputSize)
        return people;
    std::optional<VCardPerson> current;
    int nested = 0; // cards inside a card (vCard 2.1 AGENT) are skipped
    for (const QByteArray &raw : unfold(text)) {
        const std::optional<ContentLine> line = parseLine(raw);
        if (!line)
            continue;
        const bool isBegin = line->name.compare("BEGIN", Qt::CaseInsensitive) == 0
            && line->value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
        const bool isEnd = line->name.compare("END", Qt::CaseInsensitive) == 0
            && line->value.trimmed().compare("VCARD", Qt::CaseInsensitive) == 0;
        if (isBegin) {
            if (current)
                ++nested;
            else
                current.emplace();
        } else if (isEnd) {
            // Inner cards are closed first, otherwise their END would finish the outer card early.
            // BEGIN, BEGIN, END, END takes nested through 0, 1, 0 and adds one card.
            if (nested > 0) {
                --nested;
            } else if (current) {
                people.append(*current);
                current.reset();
                if (people.size() >= maximumCards)
                    return people;
            }
        } else if (current && nested == 0) {
            applyLine(*current, *line);
        }
    }
    // The loop returns once maximumCards is reached, so this last card cannot exceed the limit.
    if (current)
        people.append(*current);
    return people;
}

bool VCard::isVCardMimeType(const QString &mimeType)
{
    // Parameters and case are dropped before comparing: "text/vCard; charset=utf-8" counts as
    // "text/vcard".
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    return type == QLatin1String("text/vcard") || type == QLatin1String("text/x-vcard")
        || type == QLatin1String("text/directory");
}
