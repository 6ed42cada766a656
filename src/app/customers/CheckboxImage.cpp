/*
 * Paints a small glossy check box in a given colour, layer by layer from the shadow up to the
 * check mark. All parts take their place from boxRect, so moving or resizing the box carries them
 * along, though the fixed offsets suit its present size.
 */
#include "CheckboxImage.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// The box inside the 14 × 16 image; the rest is room for the shadow.
const QRectF boxRect(1.5, 2.0, 11.0, 11.0);

void drawShadow(QPainter &p)
{
    QPainterPath shadow;
    // Shifted down and grown by half a unit, the shadow ends at 13 + 1.2 + 0.5 = 14.7, inside the
    // height of 16.
    shadow.addRoundedRect(boxRect.translated(0, 1.2).adjusted(-0.5, -0.5, 0.5, 0.5), 3.0, 3.0);
    p.fillPath(shadow, QColor(0, 0, 0, 60));
}

void drawColorLayer(QPainter &p, const QColor &color)
{
    QPainterPath box;
    box.addRoundedRect(boxRect, 2.5, 2.5);
    // An invalid colour becomes red, and transparency is dropped so the shadow does not show
    // through.
    QColor fill = color.isValid() ? color.toRgb() : QColor(Qt::red);
    fill.setAlpha(255);
    p.fillPath(box, fill);
    p.setPen(QPen(fill.darker(160), 1.0));
    p.drawPath(box);
}

void drawGloss(QPainter &p)
{
    QPainterPath upper;
    // The bottom edge moves up by 5.5 to 7.5, the middle of the box, where the gradient ends as
    // well.
    upper.addRoundedRect(boxRect.adjusted(1.0, 1.0, -1.0, -boxRect.height() / 2.0), 1.8, 1.8);
    QLinearGradient gloss(boxRect.topLeft(), QPointF(boxRect.left(), boxRect.center().y()));
    gloss.setColorAt(0.0, QColor(255, 255, 255, 170));
    gloss.setColorAt(1.0, QColor(255, 255, 255, 40));
    p.fillPath(upper, gloss);
}

void drawCheck(QPainter &p, const QColor &color)
{
    // Dark on light colours, white on dark ones, so the mark reads on every customer colour.
    const bool light = color.isValid() && color.toHsl().lightness() > 150;
    QPen pen(light ? QColor(30, 30, 30) : QColor(255, 255, 255), 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    QPainterPath mark;
    mark.moveTo(boxRect.left() + 2.5, boxRect.top() + 5.8);
    mark.lineTo(boxRect.left() + 4.8, boxRect.top() + 8.3);
    mark.lineTo(boxRect.right() - 2.0, boxRect.top() + 2.6);
    p.drawPath(mark);
}

} // namespace

QPixmap CheckboxImage::checkboxWithColor(const QColor &color, bool checked, qreal devicePixelRatio)
{
    // At a ratio of 2 the pixmap has twice the pixels each way, while the painter keeps working in
    // the same units.
    QPixmap pixmap(size() * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    drawShadow(p);
    drawColorLayer(p, color);
    drawGloss(p);
    // Drawn after the gloss, which would otherwise pale the mark.
    if (checked)
        drawCheck(p, color);
    return pixmap;
}
