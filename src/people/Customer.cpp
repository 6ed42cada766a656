/*
 * Describes one customer and converts it to and from its archived form. Reading by key and
 * archiving share most key names but not all: the picture is "customerImage" in valueForKey and
 * "image" in the archive.
 */
#include "Customer.h"

#include <QCoreApplication>

namespace {

const QString idKey = QStringLiteral("id");
const QString nameKey = QStringLiteral("name");
const QString visibleKey = QStringLiteral("visible");
const QString colorKey = QStringLiteral("color");
const QString imageKey = QStringLiteral("image");
const QString abIdKey = QStringLiteral("ABid");

} // namespace

// The default name is translated when the object is made, so it is stored as ordinary text and
// does not follow a later language change.
Customer::Customer()
    : m_name(QCoreApplication::translate("Customer", "New Customer"))
    , m_color(Qt::red)
{
}

QVariant Customer::valueForKey(const QString &key) const
{
    if (key == QLatin1String("customerID") || key == idKey)
        return m_customerID;
    if (key == nameKey)
        return m_name;
    if (key == visibleKey)
        return m_visible;
    if (key == colorKey)
        return m_color;
    // A picture that could not be decoded also reads as no value here, because only m_image is
    // consulted.
    if (key == QLatin1String("customerImage"))
        return m_image.isNull() ? QVariant() : QVariant(m_image);
    if (key == abIdKey)
        return m_abId.isEmpty() ? QVariant() : QVariant(m_abId);
    return {};
}

ArchivedObject Customer::archived() const
{
    ArchivedObject object(QString::fromLatin1(archiveClassName));
    object.encodeInt32(idKey, m_customerID);
    object.encodeObject(nameKey, m_name);
    object.encodeBool(visibleKey, m_visible);
    object.encodeObject(colorKey, m_color);
    // Without a decoded picture the stored original goes back out; if there is none either, this
    // is an invalid QVariant.
    object.encodeObject(imageKey, m_image.isNull() ? m_undecodedImage : QVariant(m_image));
    object.encodeObject(abIdKey, m_abId.isEmpty() ? QVariant() : QVariant(m_abId));
    return object;
}

std::optional<Customer> Customer::fromArchived(const ArchivedObject &object)
{
    // Only a wrong class name rejects the object; missing fields fall back to defaults.
    if (object.className() != QLatin1String(archiveClassName))
        return std::nullopt;
    Customer customer;
    customer.m_customerID = object.decodeInt32(idKey);
    customer.m_name = object.decodeString(nameKey).value_or(QString());
    customer.m_visible = object.decodeBool(visibleKey);
    const QVariant color = object.decodeObject(colorKey);
    // A missing or foreign colour value becomes an invalid QColor, not the constructor's red.
    customer.m_color = color.typeId() == QMetaType::QColor ? color.value<QColor>() : QColor();
    const QVariant image = object.decodeObject(imageKey);
    // At most one of the two picture members is filled, and a value of any other kind is dropped.
    if (image.typeId() == QMetaType::QImage)
        customer.m_image = image.value<QImage>();
    else if (ArchivedObject::fromVariant(image, QStringLiteral("NSImage")))
        customer.m_undecodedImage = image;
    customer.m_abId = object.decodeString(abIdKey).value_or(QString());
    return customer;
}
