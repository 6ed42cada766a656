#pragma once

#include <QByteArray>
#include <QString>

class Customer;

// A customer as a vCard, so the desktop's contacts program can show it: the name, the picture
// and, as its UID, the id of the address-book person the customer came from.
class CustomerCard
{
public:
    // vCard 3.0 text; every value escaped, so no name can add lines or properties of its own.
    static QByteArray vCard(const Customer &customer);
    // Writes the card into a folder only this user can enter, under a name made from the
    // customer's id; the path, or an empty string when it could not be written.
    static QString writeToPrivateFile(const Customer &customer);
};
