/*
 * Presents a vCard file as an address book. WABOpen reads the file, turns each card into a Contact
 * and hands the list to an address book object. GetPAB yields the identifier of place 0, and
 * opening that gives the container. The container's contents table lists one row per contact, with
 * an entry identifier that opens that contact's properties. The container and the table refer to
 * the book's list without copying it, so they must not outlive the book.
 */
#include "platform/addressbook/AddressBook.h"

#include "platform/addressbook/VCard.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace
{

struct Contact
{
    // ContactOf marks groups as MAPI_DISTLIST; every other card keeps this default.
    ULONG objectType = MAPI_MAILUSER;
    QString displayName;
    QString givenName;
    QString surname;
    QString company;
    QString businessPhone;
    QString businessFax;
    QString mobile;
    QString email;
};

// A telephone number given as a URI ("tel:+1-555-0100") is the number after the scheme.
QString PhoneNumber(const TVCardProperty& tel)
{
    const QString text = tel.Text().trimmed();
    // The scheme is matched in any letter case, so "TEL:" is cut as well.
    return text.startsWith(QLatin1String("tel:"), Qt::CaseInsensitive) ? text.mid(4) : text;
}

// The first property that `accept` takes, a preferred one before the others.
template <typename Accept>
const TVCardProperty* Pick(const QList<const TVCardProperty*>& properties, Accept accept)
{
    const TVCardProperty* first = nullptr;
    for (const TVCardProperty* property : properties)
    {
        if (!accept(*property))
            continue;
        // A preferred match wins at once; otherwise the first match is kept. With WORK, WORK;PREF
        // and WORK, the second is returned, and with no match the result is null.
        if (property->HasType(QStringLiteral("PREF")))
            return property;
        if (!first)
            first = property;
    }
    return first;
}

bool HasAnyType(const TVCardProperty& property, std::initializer_list<const char*> types)
{
    for (const char* type : types)
        if (property.HasType(QString::fromLatin1(type)))
            return true;
    return false;
}

Contact ContactOf(const TVCard& card)
{
    Contact contact;
    const TVCardProperty* kind = card.Find(QStringLiteral("KIND"));
    const TVCardProperty* appleKind = card.Find(QStringLiteral("X-ADDRESSBOOKSERVER-KIND"));
    // A card is a group when either kind property says group, or when it lists any MEMBER.
    if ((kind && kind->Text().trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) ||
        (appleKind &&
         appleKind->Text().trimmed().compare(QLatin1String("group"), Qt::CaseInsensitive) == 0) ||
        card.Find(QStringLiteral("MEMBER")))
        contact.objectType = MAPI_DISTLIST;

    if (const TVCardProperty* fn = card.Find(QStringLiteral("FN")))
        contact.displayName = fn->Text().trimmed();
    if (const TVCardProperty* n = card.Find(QStringLiteral("N")))
    {
        // The N value gives the surname first and then the given name; missing components come
        // back empty through value().
        const QStringList parts = n->Components();
        contact.surname = parts.value(0).trimmed();
        contact.givenName = parts.value(1).trimmed();
    }
    // Only the first ORG component, the organisation's name, is kept; any units after it are
    // dropped.
    if (const TVCardProperty* org = card.Find(QStringLiteral("ORG")))
        contact.company = org->Components().value(0).trimmed();
    // Some programs write the formatted name only: its last word is taken for the surname.
    if (contact.objectType == MAPI_MAILUSER && contact.givenName.isEmpty() && contact.surname.isEmpty() &&
        !contact.displayName.isEmpty() && contact.displayName != contact.company)
    {
        // For "Sam Doe" the last space is at 3, which gives the surname "Doe" and the given name
        // "Sam". With no space, -1 + 1 makes the whole name the surname.
        const qsizetype space = contact.displayName.lastIndexOf(QLatin1Char(' '));
        contact.surname = contact.displayName.mid(space + 1);
        if (space > 0)
            contact.givenName = contact.displayName.left(space).trimmed();
    }

    const QList<const TVCardProperty*> tels = card.All(QStringLiteral("TEL"));
    const auto isFax = [](const TVCardProperty& p) { return p.HasType(QStringLiteral("FAX")); };
    const auto isCell = [](const TVCardProperty& p) { return p.HasType(QStringLiteral("CELL")); };
    const auto isOtherKind = [](const TVCardProperty& p)
    {
        return HasAnyType(
            p, {"FAX", "CELL", "PAGER", "HOME", "ISDN", "MODEM", "CAR", "BBS", "VIDEO", "TEXTPHONE"});
    };
    // A WORK number that is also FAX or CELL is not the business number, so TYPE=WORK,CELL goes to
    // the mobile only.
    const TVCardProperty* work =
        Pick(tels, [&](const TVCardProperty& p)
             { return p.HasType(QStringLiteral("WORK")) && !isFax(p) && !isCell(p); });
    // A number of no particular kind is the business number when no work number is given.
    if (!work)
        work = Pick(tels, [&](const TVCardProperty& p) { return !isOtherKind(p); });
    // A number typed only FAX qualifies through the second choice, while a FAX,HOME number
    // qualifies through neither.
    const TVCardProperty* fax =
        Pick(tels, [&](const TVCardProperty& p) { return isFax(p) && p.HasType(QStringLiteral("WORK")); });
    if (!fax)
        fax = Pick(tels,
                   [&](const TVCardProperty& p) { return isFax(p) && !p.HasType(QStringLiteral("HOME")); });
    const TVCardProperty* cell = Pick(tels, isCell);
    if (work)
        contact.businessPhone = PhoneNumber(*work);
    if (fax)
        contact.businessFax = PhoneNumber(*fax);
    if (cell)
        contact.mobile = PhoneNumber(*cell);

    // Blank addresses are passed over, so a blank preferred address does not hide a filled one.
    const TVCardProperty* email = Pick(card.All(QStringLiteral("EMAIL")),
                                       [](const TVCardProperty& p) { return !p.Text().trimmed().isEmpty(); });
    if (email)
        contact.email = email->Text().trimmed();
    return contact;
}

// Builds a property that carries its value in lpszA; Number below uses l instead.
SPropValue Text(ULONG tag, const QString& text)
{
    SPropValue value;
    value.ulPropTag = tag;
    value.lpszA = text;
    return value;
}

SPropValue Number(ULONG tag, int number)
{
    SPropValue value;
    value.ulPropTag = tag;
    value.l = number;
    return value;
}

// Entry identifiers: a mark, then the entry's place (0 the container, n the n-th contact).
const QByteArray kEntryMark("BRVC");

// The result is eight bytes: the four-byte mark, then the place in big-endian order, so place 2
// ends in 00 00 00 02.
QByteArray EntryId(quint32 place)
{
    QByteArray id = kEntryMark;
    id.resize(kEntryMark.size() + 4);
    qToBigEndian(place, id.data() + kEntryMark.size());
    return id;
}

bool PlaceOf(const QByteArray& entryId, quint32& place)
{
    // Any other length or prefix is refused, including identifiers made elsewhere.
    if (entryId.size() != kEntryMark.size() + 4 || !entryId.startsWith(kEntryMark))
        return false;
    place = qFromBigEndian<quint32>(entryId.constData() + kEntryMark.size());
    return true;
}

class TContactEntry : public IMAPIProp
{
public:
    explicit TContactEntry(const Contact& contact) : m_contact(contact) {}

    HRESULT GetProps(QList<SPropValue>& props) override
    {
        props.clear();
        // The object type always comes first. Empty texts are left out, so a reader cannot expect
        // every tag.
        props.append(Number(PR_OBJECT_TYPE, int(m_contact.objectType)));
        const std::pair<ULONG, const QString*> texts[] = {
            {PR_DISPLAY_NAME, &m_contact.displayName},
            {PR_GIVEN_NAME, &m_contact.givenName},
            {PR_SURNAME, &m_contact.surname},
            {PR_COMPANY_NAME, &m_contact.company},
            {PR_BUSINESS_TELEPHONE_NUMBER, &m_contact.businessPhone},
            {PR_BUSINESS_FAX_NUMBER, &m_contact.businessFax},
            {PR_MOBILE_TELEPHONE_NUMBER, &m_contact.mobile},
            {PR_EMAIL_ADDRESS, &m_contact.email},
        };
        for (const auto& [tag, text] : texts)
            if (!text->isEmpty())
                props.append(Text(tag, *text));
        return S_OK;
    }

private:
    const Contact m_contact;
};

class TContentsTable : public IMAPITable
{
public:
    explicit TContentsTable(const QList<Contact>& contacts) : m_contacts(contacts) {}

    HRESULT GetRowCount(ULONG, ULONG& count) override
    {
        count = ULONG(m_contacts.size());
        return S_OK;
    }

    HRESULT QueryRows(int rowCount, ULONG, SRowSet& rows) override
    {
        rows.clear();
        // m_position is kept between calls, so a second QueryRows continues after the rows already
        // returned and returns none once all have been read.
        while (rowCount-- > 0 && m_position < m_contacts.size())
        {
            const Contact& contact = m_contacts[m_position];
            SRow row;
            SPropValue id;
            id.ulPropTag = PR_ENTRYID;
            // Entry places start at 1, because place 0 is the container.
            id.bin = EntryId(quint32(m_position + 1));
            row.lpProps.append(id);
            // The display name is always sent, even when empty; the e-mail address is sent only
            // when present.
            row.lpProps.append(Text(PR_DISPLAY_NAME, contact.displayName));
            if (!contact.email.isEmpty())
                row.lpProps.append(Text(PR_EMAIL_ADDRESS, contact.email));
            row.lpProps.append(Number(PR_OBJECT_TYPE, int(contact.objectType)));
            rows.append(row);
            ++m_position;
        }
        return S_OK;
    }

private:
    // This is a reference into the address book's list, valid only while the book exists.
    const QList<Contact>& m_contacts;
    qsizetype m_position = 0;
};

class TContainer : public IABContainer
{
public:
    explicit TContainer(const QList<Contact>& contacts) : m_contacts(contacts) {}

    HRESULT GetProps(QList<SPropValue>& props) override
    {
        props = {Number(PR_OBJECT_TYPE, int(MAPI_ABCONT))};
        return S_OK;
    }

    HRESULT GetContentsTable(ULONG, std::unique_ptr<IMAPITable>& table) override
    {
        // Each call makes a new table whose reading starts at the first contact.
        table = std::make_unique<TContentsTable>(m_contacts);
        return S_OK;
    }

private:
    const QList<Contact>& m_contacts;
};

class TVCardAddressBook : public IAddrBook
{
public:
    explicit TVCardAddressBook(QList<Contact> contacts) : m_contacts(std::move(contacts)) {}

    HRESULT GetPAB(QByteArray& entryId) override
    {
        entryId = EntryId(0);
        return S_OK;
    }

    HRESULT OpenEntry(const QByteArray& entryId, ULONG, ULONG& objectType,
                      std::unique_ptr<IMAPIProp>& object) override
    {
        quint32 place = 0;
        // With three contacts, places 0 to 3 are accepted: 0 is the container and 3 opens
        // m_contacts[2], while 4 is refused.
        if (!PlaceOf(entryId, place) || place > quint32(m_contacts.size()))
            return MAPI_E_INVALID_ENTRYID;
        if (place == 0)
        {
            objectType = MAPI_ABCONT;
            object = std::make_unique<TContainer>(m_contacts);
            return S_OK;
        }
        const Contact& contact = m_contacts[place - 1];
        // The stored type is reported, so a group opens as MAPI_DISTLIST.
        objectType = contact.objectType;
        object = std::make_unique<TContactEntry>(contact);
        return S_OK;
    }

private:
    const QList<Contact> m_contacts;
};

} // namespace

HRESULT WABOpen(const QString& fileName, std::unique_ptr<IAddrBook>& addrBook, QString& error)
{
    QFile file(fileName);
    // isFile is false both for a missing path and for a directory, and both get this message.
    if (!QFileInfo(fileName).isFile())
    {
        error = QStringLiteral("The file \"%1\" does not exist.").arg(fileName);
        return MAPI_E_NOT_FOUND;
    }
    const auto tooLarge = [&]
    {
        // The limit is shown in whole megabytes, shifted down by 20 bits.
        error = QStringLiteral("The file \"%1\" is larger than %2 MB.")
                    .arg(fileName)
                    .arg(kMaxAddressBookBytes >> 20);
        return MAPI_E_NO_ACCESS;
    };
    // The size is checked before opening, so an oversized file is refused without being read.
    if (file.size() > kMaxAddressBookBytes)
        return tooLarge();
    if (!file.open(QIODevice::ReadOnly))
    {
        error = QStringLiteral("The file \"%1\" cannot be read: %2").arg(fileName, file.errorString());
        return MAPI_E_NO_ACCESS;
    }
    // Read no more than the limit allows: a file that grew since it was measured is refused all the same.
    const QByteArray bytes = file.read(kMaxAddressBookBytes + 1);
    if (bytes.size() > kMaxAddressBookBytes)
        return tooLarge();
    const QList<TVCard> cards = ReadVCards(bytes);
    // A file that contains BEGIN:VCARD in any letter case but yields no card opens as an empty
    // book instead of failing. An empty file fails here.
    if (cards.isEmpty() && !bytes.toUpper().contains("BEGIN:VCARD"))
    {
        error = QStringLiteral("The file \"%1\" holds no vCard.").arg(fileName);
        return MAPI_E_NOT_FOUND;
    }
    QList<Contact> contacts;
    contacts.reserve(cards.size());
    for (const TVCard& card : cards)
        contacts.append(ContactOf(card));
    // The contacts are moved into the book, which owns them from here on.
    addrBook = std::make_unique<TVCardAddressBook>(std::move(contacts));
    return S_OK;
}
