#pragma once
// The address book the import reads, shaped like the Windows address book's interfaces (an address book
// that opens entries by identifier, a default container with a contents table of rows, contacts with
// tagged properties), kept in a vCard file: the contacts every address book on Linux, every phone and
// every web mail exports.
//
// Results are HRESULT-like codes, 0 for success. Buffers are values and objects are owned through
// std::unique_ptr, so nothing is freed or released by hand.
#include <QByteArray>
#include <QList>
#include <QString>
#include <memory>

using HRESULT = long;
using ULONG = unsigned int;

constexpr HRESULT S_OK = 0;
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010FL);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107L);
constexpr HRESULT MAPI_E_NO_ACCESS = static_cast<HRESULT>(0x80070005L);

constexpr ULONG PT_LONG = 0x0003;
constexpr ULONG PT_STRING8 = 0x001E;
constexpr ULONG PT_BINARY = 0x0102;
constexpr ULONG PROP_TYPE(ULONG tag)
{
    return tag & 0xFFFFu;
}

constexpr ULONG PR_ENTRYID = 0x0FFF0102;
constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
constexpr ULONG PR_DISPLAY_NAME = 0x3001001E;
constexpr ULONG PR_EMAIL_ADDRESS = 0x3003001E;
constexpr ULONG PR_GIVEN_NAME = 0x3A06001E;
constexpr ULONG PR_BUSINESS_TELEPHONE_NUMBER = 0x3A08001E;
constexpr ULONG PR_SURNAME = 0x3A11001E;
constexpr ULONG PR_COMPANY_NAME = 0x3A16001E;
constexpr ULONG PR_MOBILE_TELEPHONE_NUMBER = 0x3A1C001E;
constexpr ULONG PR_BUSINESS_FAX_NUMBER = 0x3A24001E;

// Object types of opened entries.
constexpr ULONG MAPI_ABCONT = 4;
constexpr ULONG MAPI_MAILUSER = 6;
constexpr ULONG MAPI_DISTLIST = 8;

constexpr ULONG MAPI_BEST_ACCESS = 0x10;

// One tagged value: text for PT_STRING8, bytes for PT_BINARY, a number for PT_LONG.
struct SPropValue
{
    ULONG ulPropTag = 0;
    QString lpszA;
    QByteArray bin;
    int l = 0;
};

struct SRow
{
    QList<SPropValue> lpProps;
};

using SRowSet = QList<SRow>;

class IMAPIProp
{
public:
    virtual ~IMAPIProp() = default;
    // Every property the object has.
    virtual HRESULT GetProps(QList<SPropValue>& props) = 0;
};

// A contact (MAPI_MAILUSER) or a group (MAPI_DISTLIST).
using IMailUser = IMAPIProp;

class IMAPITable
{
public:
    virtual ~IMAPITable() = default;
    virtual HRESULT GetRowCount(ULONG flags, ULONG& count) = 0;
    // Up to `rowCount` rows from the table's current position on; each row holds the entry identifier
    // (PR_ENTRYID), PR_DISPLAY_NAME, PR_EMAIL_ADDRESS when the entry has one, and PR_OBJECT_TYPE.
    virtual HRESULT QueryRows(int rowCount, ULONG flags, SRowSet& rows) = 0;
};

class IABContainer : public IMAPIProp
{
public:
    virtual HRESULT GetContentsTable(ULONG flags, std::unique_ptr<IMAPITable>& table) = 0;
};

class IAddrBook
{
public:
    virtual ~IAddrBook() = default;
    // The identifier of the default container.
    virtual HRESULT GetPAB(QByteArray& entryId) = 0;
    // Opens the container or an entry by identifier; `objectType` tells which kind of object it is.
    virtual HRESULT OpenEntry(const QByteArray& entryId, ULONG flags, ULONG& objectType,
                              std::unique_ptr<IMAPIProp>& object) = 0;
};

// Opens the address book kept in the vCard file `fileName`. On failure `error` tells why in plain words
// (the file cannot be read, is too large, or holds no vCard).
HRESULT WABOpen(const QString& fileName, std::unique_ptr<IAddrBook>& addrBook, QString& error);

// The largest address-book file that is read.
constexpr qint64 kMaxAddressBookBytes = 64 * 1024 * 1024;
