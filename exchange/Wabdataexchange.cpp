/*
 * Walks the rows of an address book's default container and feeds them to a visitor, and imports
 * them as customers and representatives. Iterate sends Begin first. For each row it then sends
 * OnRow(true), the row's properties, and, for each opened contact, the OnMailUser pair around that
 * contact's properties, then OnRow(false); End comes last. The importer gathers a row's texts
 * between the two OnRow calls and writes them at the closing one. Everything it writes goes
 * through one transaction, which Begin opens and End, or else the destructor, commits.
 */
#include "exchange/Wabdataexchange.h"

#include "core/UAbstract.h"
#include "data/DMGlobals.h"
#include "platform/db/DbSupport.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Text.h"

// --- The walk ----------------------------------------------------------------------------------------

void CWABIterator::Iterate(IVisitor* visitor, UAbstract::TProgress* progress)
{
    // This is checked before the visitor is told anything, so a missing progress object starts no
    // import.
    if (!progress)
        throw Exception(QStringLiteral("Cannot iterate: NULL Progress object."));
    m_pVisitor = visitor;
    m_pProgress = progress;
    // Begin comes before the container is opened, so the visitor may already have begun when a
    // later step throws. End is then not sent.
    if (m_pVisitor)
        m_pVisitor->Begin();

    const std::unique_ptr<IABContainer> container = GetPAB();
    std::unique_ptr<IMAPITable> table;
    if (container->GetContentsTable(0, table) != S_OK || !table)
        throw Exception(QStringLiteral("Error retrieving WAB contents table"));
    ULONG rowCount = 0;
    if (table->GetRowCount(0, rowCount) != S_OK)
        throw Exception(QStringLiteral("Unable to get table row count"));
    SRowSet rows;
    // The progress range is taken from the rows received, which may be fewer than the count asked
    // for.
    if (table->QueryRows(int(rowCount), 0, rows) != S_OK)
        throw Exception(QStringLiteral("Unable to query WAB contents table rows"));

    m_pProgress->SetMin(0);
    m_pProgress->SetMax(int(rows.size()));
    m_pProgress->SetStep(1);
    m_pProgress->SetPosition(0);
    for (SRow& row : rows)
    {
        // Cancellation is checked between rows, so a row that has started is visited to its end.
        if (m_pProgress->IsCancelled())
            break;
        VisitRow(&row);
        m_pProgress->StepIt();
    }
    if (m_pVisitor)
        m_pVisitor->End();
}

void CWABIterator::VisitRow(SRow* row)
{
    if (m_pVisitor)
        m_pVisitor->OnRow(row, true);
    for (SPropValue& prop : row->lpProps)
    {
        // The entry identifier is not passed on as a row property; it is used to open the entry
        // instead.
        if (prop.ulPropTag != PR_ENTRYID)
        {
            VisitRowProperty(&prop);
            continue;
        }
        ULONG objectType = 0;
        std::unique_ptr<IMAPIProp> entry;
        // A row whose entry cannot be opened ends the whole walk with an exception.
        if (m_pAddrBook->OpenEntry(prop.bin, 0, objectType, entry) != S_OK || !entry)
            throw Exception(QStringLiteral("Unable to open WAB entry"));
        // Entries of other types, such as distribution lists, are opened, but their properties are
        // not visited.
        if (objectType == MAPI_MAILUSER)
            VisitMailUser(entry.get());
    }
    if (m_pVisitor)
        m_pVisitor->OnRow(row, false);
}

void CWABIterator::VisitRowProperty(SPropValue* prop)
{
    if (m_pVisitor)
        m_pVisitor->OnRowProperty(prop);
}

void CWABIterator::VisitMailUser(IMailUser* user)
{
    if (m_pVisitor)
        m_pVisitor->OnMailUser(user, true);
    QList<SPropValue> props;
    if (user->GetProps(props) != S_OK)
        throw Exception(QStringLiteral("Unable to read WAB entry properties"));
    for (SPropValue& prop : props)
        VisitMailUserProperty(&prop);
    if (m_pVisitor)
        m_pVisitor->OnMailUser(user, false);
}

void CWABIterator::VisitMailUserProperty(SPropValue* prop)
{
    if (m_pVisitor)
        m_pVisitor->OnMailUserProperty(prop);
}

// --- The importer ------------------------------------------------------------------------------------

namespace
{

const QString kCustomer = QStringLiteral("Customer");
const QString kRepresentative = QStringLiteral("Representative");

// Empty texts are stored as empty texts, never as NULL, so that they compare equal on the next import.
QString NotNull(const QString& text)
{
    // QString() is null while the empty Latin-1 text is not, so the database receives '' rather
    // than NULL.
    return text.isNull() ? QString(QLatin1String("")) : text;
}

TDatabaseSession& Session()
{
    return TDatabaseSession::ForFolder(dmlGlobals->DatabasePath.Str());
}

} // namespace

CWABImporter::CWABImporter() = default;

CWABImporter::~CWABImporter()
{
    // A walk that failed still keeps what it wrote before the failure.
    try
    {
        FinishTransaction();
    }
    catch (...)
    {
    }
}

void CWABImporter::FinishTransaction()
{
    if (!m_inTransaction)
        return;
    // The flag is cleared before committing, so a commit that throws is not attempted again by the
    // destructor.
    m_inTransaction = false;
    Session().Commit();
}

void CWABImporter::Begin()
{
    if (!dmlGlobals)
        throw Exception(QStringLiteral("Unable to import: no data module."));
    m_CustomerNumber = 1;
    // This primes the customer number through NewCustomerID. ImportContact later passes
    // m_CustomerNumber as both arguments for each new customer.
    dmlGlobals->NewCustomerID(1, m_CustomerNumber);
    TDatabaseSession& session = Session();
    // Only string columns with a positive size get a width. Any other column is absent from
    // m_widths, and Stored then looks up 0 for it.
    for (const QString& table : {kCustomer, kRepresentative})
        for (const TColumnInfo& column : session.TableColumns(table))
            if (column.type == TFieldType::ftString && column.size > 0)
                m_widths.insert(table.toLower() + QLatin1Char('.') + column.name.toLower(), column.size);
    // One transaction for the whole walk: writing each contact on its own would wait for the disk each
    // time. It is committed however the walk ends.
    session.BeginTransaction();
    m_inTransaction = true;
}

void CWABImporter::End()
{
    FinishTransaction();
}

void CWABImporter::OnRowProperty(SPropValue* prop)
{
    // The e-mail address comes from the contents-table row, not from the contact's own properties.
    if (prop && prop->ulPropTag == PR_EMAIL_ADDRESS)
        m_Email = prop->lpszA;
}

void CWABImporter::OnMailUser(IMailUser*, bool) {}

void CWABImporter::OnMailUserProperty(SPropValue* prop)
{
    // Only 8-bit string properties are kept. Numbers such as the object type are dropped before
    // the tag is compared.
    if (!prop || PROP_TYPE(prop->ulPropTag) != PT_STRING8)
        return;
    switch (prop->ulPropTag)
    {
    case PR_COMPANY_NAME:
        m_CompanyName = prop->lpszA;
        break;
    case PR_BUSINESS_TELEPHONE_NUMBER:
        m_Tel = prop->lpszA;
        break;
    case PR_BUSINESS_FAX_NUMBER:
        m_Fax = prop->lpszA;
        break;
    case PR_MOBILE_TELEPHONE_NUMBER:
        m_Cell = prop->lpszA;
        break;
    case PR_GIVEN_NAME:
        m_FirstName = prop->lpszA;
        break;
    case PR_SURNAME:
        m_LastName = prop->lpszA;
        break;
    default:
        break;
    }
}

void CWABImporter::OnRow(SRow*, bool begin)
{
    if (begin)
    {
        // Every field is reset at the start of a row, so a contact that has no fax, for example,
        // does not inherit the previous contact's fax.
        for (QString* text : {&m_CompanyName, &m_Email, &m_Tel, &m_Fax, &m_Cell, &m_FirstName, &m_LastName})
            text->clear();
        return;
    }
    // A company of nothing but blanks and control characters is no company.
    const QString company = Stored(m_CompanyName, kCustomer, QStringLiteral("CompanyName"));
    if (company.isEmpty())
        return;
    ImportContact(company);
}

QString CWABImporter::Stored(const QString& text, const QString& table, const QString& column) const
{
    // A column not found in m_widths gives width 0, as does every lookup made before Begin.
    const int width = m_widths.value(table.toLower() + QLatin1Char('.') + column.toLower(), 0);
    return NotNull(DbSupport::CutToCharacters(KeyText(text), width));
}

void CWABImporter::ImportContact(const QString& company)
{
    // Customer widths are used here, so the comparison below matches what a customer row would
    // hold.
    const QString firstName = Stored(m_FirstName, kCustomer, QStringLiteral("FirstName"));
    const QString lastName = Stored(m_LastName, kCustomer, QStringLiteral("LastName"));
    const QString email = Stored(m_Email, kCustomer, QStringLiteral("Email"));
    // The comparison is exact; asking for the same name in any letter case as well lets the engine find
    // the few candidates through its index on the company name instead of reading every customer.
    const std::optional<QVariantList> found = dmlGlobals->FirstRow(
        UStrings::ListStr("SELECT CustomerID, FirstName, LastName, Email FROM Customer WHERE CompanyName = "
                          ":CompanyName COLLATE NOCASE AND CompanyName = :CompanyName"),
        {company});
    // No customer has this exact company name, so the contact becomes one, together with its
    // telephone, fax and mobile numbers.
    if (!found)
    {
        const QString customerID = dmlGlobals->NewCustomerID(m_CustomerNumber, m_CustomerNumber);
        dmlGlobals->ExecuteSQL(
            QStringLiteral(
                "INSERT INTO Customer (CustomerID, CompanyName, Email, Tel, Fax, Cell, FirstName, "
                "LastName) VALUES (:CustomerID, :CompanyName, :Email, :Tel, :Fax, :Cell, :FirstName, "
                ":LastName)"),
            {customerID, company, email, Stored(m_Tel, kCustomer, QStringLiteral("Tel")),
             Stored(m_Fax, kCustomer, QStringLiteral("Fax")),
             Stored(m_Cell, kCustomer, QStringLiteral("Cell")), firstName, lastName});
        ++CustomersAdded;
        return;
    }

    // The contact the customer was made from is that customer already.
    if (found->value(1).toString() == firstName && found->value(2).toString() == lastName &&
        found->value(3).toString() == email)
        return;
    // The texts are cut again with the representative widths, which need not equal the customer
    // ones, before the duplicate check.
    const QString customerID = found->value(0).toString();
    const QString name = Stored(m_FirstName, kRepresentative, QStringLiteral("Name"));
    const QString surname = Stored(m_LastName, kRepresentative, QStringLiteral("Surname"));
    const QString repEmail = Stored(m_Email, kRepresentative, QStringLiteral("Email"));
    // Any representative of this customer with the same name, surname and e-mail address makes the
    // contact a duplicate.
    if (!dmlGlobals->IsQueryEmpty(
            UStrings::ListStr("SELECT RecID FROM Representative WHERE FK_Customer = "
                              ":FK_Customer AND Name = :Name AND Surname = :Surname AND "
                              "Email = :Email"),
            {customerID, name, surname, repEmail}))
        return;
    // A representative keeps only the mobile number; the business telephone and fax are not stored
    // for it.
    dmlGlobals->AddRepresentative(customerID, name, surname,
                                  Stored(m_Cell, kRepresentative, QStringLiteral("Mobile")), repEmail);
    ++RepresentativesAdded;
}
