/*
 * Shows a count in two ways: painted onto a copy of the application icon, and sent as a signal
 * over the session bus. Both ask badgeWanted, so the icon and the dock agree on whether a number
 * appears. The painted sizes scale with the icon's width.
 */
#include "Badge.h"

#include "Paths.h"
#include "Settings.h"

#include <QDBusConnection>
#include <QFont>
#include <QFontMetricsF>
#include <QImageReader>
#include <QPainter>
#include <QVariantMap>

namespace {

// The badge is laid out for a 128-pixel icon and scaled with it.
constexpr qreal referenceSize = 128.0;
// At 64 pixels the scale is 0.5, which gives a 13-pixel font.
constexpr qreal fontSize = 26.0;
// Added once to the diameter, so half of it lies on each side of the text.
constexpr qreal discMargin = 16.0;
constexpr qreal lift = 2.0;

QFont badgeFont(qreal scale)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setStyleHint(QFont::SansSerif);
    font.setBold(true);
    // Qt needs a pixel size above zero; icons up to two pixels wide would otherwise round to 0.
    font.setPixelSize(qMax(1, qRound(fontSize * scale)));
    return font;
}

bool badgeWanted(int workingEntries)
{
    return workingEntries > 0 && Settings::boolValue(QStringLiteral("showDockBadge"));
}

} // namespace

// The buffer starts as a shared copy and gets pixels of its own at the first drawing, so the
// original stays unmarked.
Badge::Badge(const QImage &applicationIcon)
    : m_originalIcon(applicationIcon.convertToFormat(QImage::Format_ARGB32_Premultiplied))
    , m_buffer(m_originalIcon)
{
}

const QImage &Badge::drawCountIcon(int workingEntries)
{
    // Either return value refers to a member: it lives as long as the badge, and the next drawing
    // overwrites the buffer.
    if (!badgeWanted(workingEntries) || m_originalIcon.isNull())
        return m_originalIcon;

    const qreal width = m_originalIcon.width();
    const qreal scale = width / referenceSize;
    const QString text = QString::number(workingEntries);
    const QFont font = badgeFont(scale);
    const QFontMetricsF metrics(font);
    const qreal textWidth = metrics.horizontalAdvance(text);
    const qreal textHeight = metrics.height();

    // Wide numbers make the disc wider; it always touches the icon's top and right edges.
    const qreal diameter = qMax(textWidth, textHeight) + discMargin * scale;
    // On a 128-pixel icon, text 15 wide and 30 high gives a diameter of 30 + 16 = 46 and a disc
    // starting at x = 82.
    const QRectF disc(width - diameter, 0, diameter, diameter);

    // Wipes the previous count, which would otherwise show through the transparent parts of the
    // icon.
    m_buffer.fill(Qt::transparent);
    QPainter painter(&m_buffer);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, m_originalIcon);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.9f, 0.0f, 0.0f, 1.0f));
    painter.drawEllipse(disc);

    painter.setFont(font);
    painter.setPen(Qt::white);
    const qreal left = disc.center().x() - textWidth / 2;
    const qreal top = disc.center().y() - textHeight / 2 - lift * scale;
    // drawText takes the baseline, hence the ascent added to the top.
    painter.drawText(QPointF(left, top + metrics.ascent()), text);
    painter.end();
    return m_buffer;
}

QDBusMessage Badge::launcherEntryUpdate(int count, bool visible)
{
    QDBusMessage message = QDBusMessage::createSignal(QStringLiteral("/com/ostrevel/Quorvel3/LauncherEntry"),
        QStringLiteral("com.canonical.Unity.LauncherEntry"), QStringLiteral("Update"));
    // The explicit qint64 makes the count a 64-bit integer on the bus, as the protocol expects; a
    // plain int would go out as 32 bits.
    const QVariantMap properties {
        { QStringLiteral("count"), QVariant::fromValue(qint64(count)) },
        { QStringLiteral("count-visible"), visible },
    };
    message << QString::fromLatin1(desktopEntryUri) << properties;
    return message;
}

void Badge::publish(int workingEntries)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Sent for a hidden badge too, so that the dock removes a number shown earlier.
    bus.send(launcherEntryUpdate(qMax(0, workingEntries), badgeWanted(workingEntries)));
}

QImage Badge::loadApplicationIcon(int size)
{
    // The size is set before reading, so the SVG is rendered at that size and not scaled
    // afterwards. If both files fail, the result is a null image, which drawCountIcon returns
    // unchanged.
    QImageReader reader(Paths::resourcePath(QStringLiteral("icons/quorvel.svg")));
    reader.setScaledSize(QSize(size, size));
    QImage icon = reader.read();
    if (icon.isNull()) {
        // Without the SVG plug-in, the PNG rendering of the same icon.
        QImageReader png(Paths::resourcePath(QStringLiteral("icons/quorvel.png")));
        png.setScaledSize(QSize(size, size));
        icon = png.read();
    }
    return icon;
}
