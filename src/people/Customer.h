#pragma once

#include "model/KeyValueCoding.h"
#include "platform/KeyedArchive.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <optional>

// A party to whom projects belong. Projects refer to a customer by its id; -1 means none.
class Customer final : public KeyValueCoding
{
public:
    // Id -1 (not yet assigned), name "New Customer", visible, red, no image, no address-book id.
    Customer();

    int customerID() const { return m_customerID; }
    void setCustomerID(int customerID) { m_customerID = customerID; }
    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // The check box of the customer list: projects of an invisible customer are hidden.
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    QColor color() const { return m_color; }
    void setColor(const QColor &color) { m_color = color; }
    // A null image means none.
    QImage customerImage() const { return m_image; }
    // Setting a picture (or none) drops a stored picture this build could not decode.
    void setCustomerImage(const QImage &image)
    {
        m_image = image;
        m_undecodedImage = {};
    }
    // The unique id of the address-book person the customer came from; empty means none.
    QString ABid() const { return m_abId; }
    void setABid(const QString &abId) { m_abId = abId; }

    // "customerID" (also "id"), "name", "visible", "color", "customerImage", "ABid".
    QVariant valueForKey(const QString &key) const override;

    // The archived form: class "Customer" with "id", "name", "visible", "color", "image", "ABid".
    ArchivedObject archived() const;
    // A missing integer reads as 0 and a missing boolean as false, as in files written elsewhere.
    static std::optional<Customer> fromArchived(const ArchivedObject &object);

    static constexpr const char *archiveClassName = "Customer";

private:
    int m_customerID = -1;
    QString m_name;
    bool m_visible = true;
    QColor m_color;
    QImage m_image;
    // A picture from the file that Qt cannot decode (a TIFF without the TIFF plugin), written back
    // unchanged so saving the list does not lose it.
    QVariant m_undecodedImage;
    QString m_abId;
};
