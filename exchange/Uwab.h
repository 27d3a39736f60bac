#pragma once
// Access to the address book the import reads: a vCard file the user chose, opened as an address book.
#include "platform/addressbook/AddressBook.h"

#include <QString>
#include <memory>

class CWABAccess
{
public:
    // Opens the address book kept in the vCard file `fileName`. Raises an exception that says so when no
    // file was chosen (an empty name) or the file cannot be read as an address book.
    explicit CWABAccess(const QString& fileName);
    ~CWABAccess();
    CWABAccess(const CWABAccess&) = delete;
    CWABAccess& operator=(const CWABAccess&) = delete;

    // The address book's default container, the one that holds its contacts.
    std::unique_ptr<IABContainer> GetPAB();

protected:
    std::unique_ptr<IAddrBook> m_pAddrBook;
};
