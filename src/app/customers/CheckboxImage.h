#pragma once

#include <QColor>
#include <QPixmap>

// The check box of a customer row, tinted in the customer's colour: a soft shadow, the colour
// layer, a glossy highlight over it and, when checked, the check mark, drawn in that order.
class CheckboxImage
{
public:
    // 14 × 16 points at the device pixel ratio.
    static QPixmap checkboxWithColor(const QColor &color, bool checked, qreal devicePixelRatio = 1.0);
    static QSize size() { return { 14, 16 }; }
};
