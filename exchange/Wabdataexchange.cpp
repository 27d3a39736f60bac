#include "exchange/Wabdataexchange.h"

#include "core/UAbstract.h"
#include "data/DMGlobals.h"
#include "platform/sys/Exception.h"

// --- The walk ----------------------------------------------------------------------------------------

void CWABIterator::Iterate(IVisitor* visitor, UAbstract::TProgress* progress)
{
    if (!progress)
        throw Exception(QStringLiteral("Cannot iterate: NULL Progress object."));
    m_pVisitor = visitor;
    m_pProgress = progress;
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
    if (table->QueryRows(int(rowCount), 0, rows) != S_OK)
        throw Exception(QStringLiteral("Unable to query WAB contents table rows"));

    m_pProgress->SetMin(0);
    m_pProgress->SetMax(int(rows.size()));
    m_pProgress->SetStep(1);
    m_pProgress->SetPosition(0);
    for (SRow& row : rows)
    {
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
        if (prop.ulPropTag != PR_ENTRYID)
        {
            VisitRowProperty(&prop);
            continue;
        }
        ULONG objectType = 0;
        std::unique_ptr<IMAPIProp> entry;
        if (m_pAddrBook->OpenEntry(prop.bin, 0, objectType, entry) != S_OK || !entry)
            throw Exception(QStringLiteral("Unable to open WAB entry"));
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
    m_inTransaction = false;
    Session().Commit();
}

void CWABImporter::Begin()
{
    if (!dmlGlobals)
        throw Exception(QStringLiteral("Unable to import: no data module."));
    m_CustomerNumber = 1;
    dmlGlobals->NewCustomerID(1, m_CustomerNumber);
    TDatabaseSession& session = Session();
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
    if (prop && prop->ulPropTag == PR_EMAIL_ADDRESS)
        m_Email = prop->lpszA;
}

void CWABImporter::OnMailUser(IMailUser*, bool) {}

void CWABImporter::OnMailUserProperty(SPropValue* prop)
{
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
        for (QString* text : {&m_CompanyName, &m_Email, &m_Tel, &m_Fax, &m_Cell, &m_FirstName, &m_LastName})
            text->clear();
        return;
    }
    if (m_CompanyName.trimmed().isEmpty())
        return;
    ImportContact();
}

QString CWABImporter::Cut(const QString& text, const QString& table, const QString& column) const
{
    const int width = m_widths.value(table.toLower() + QLatin1Char('.') + column.toLower(), 0);
    const QString trimmed = text.trimmed();
    return NotNull(width > 0 ? trimmed.left(width) : trimmed);
}

void CWABImporter::ImportContact()
{
    const QString company = Cut(m_CompanyName, kCustomer, QStringLiteral("CompanyName"));
    // The comparison is exact; asking for the same name in any letter case as well lets the engine find
    // the few candidates through its index on the company name instead of reading every customer.
    const std::unique_ptr<TQuery> found = dmlGlobals->CreateQuery(
        UStrings::ListStr("SELECT * FROM Customer WHERE CompanyName = :CompanyName COLLATE NOCASE AND "
                          "CompanyName = :CompanyName"),
        true, {company});
    if (found->IsEmpty())
    {
        const QString customerID = dmlGlobals->NewCustomerID(m_CustomerNumber, m_CustomerNumber);
        dmlGlobals->ExecuteSQL(
            QStringLiteral(
                "INSERT INTO Customer (CustomerID, CompanyName, Email, Tel, Fax, Cell, FirstName, "
                "LastName) VALUES (:CustomerID, :CompanyName, :Email, :Tel, :Fax, :Cell, :FirstName, "
                ":LastName)"),
            {customerID, company, Cut(m_Email, kCustomer, QStringLiteral("Email")),
             Cut(m_Tel, kCustomer, QStringLiteral("Tel")), Cut(m_Fax, kCustomer, QStringLiteral("Fax")),
             Cut(m_Cell, kCustomer, QStringLiteral("Cell")),
             Cut(m_FirstName, kCustomer, QStringLiteral("FirstName")),
             Cut(m_LastName, kCustomer, QStringLiteral("LastName"))});
        ++CustomersAdded;
        return;
    }

    const QString customerID = found->FieldByName(QStringLiteral("CustomerID"))->AsString();
    // The contact the customer was made from is that customer already.
    const bool customersOwn = found->FieldByName(QStringLiteral("FirstName"))->AsString() ==
                                  Cut(m_FirstName, kCustomer, QStringLiteral("FirstName")) &&
                              found->FieldByName(QStringLiteral("LastName"))->AsString() ==
                                  Cut(m_LastName, kCustomer, QStringLiteral("LastName")) &&
                              found->FieldByName(QStringLiteral("Email"))->AsString() ==
                                  Cut(m_Email, kCustomer, QStringLiteral("Email"));
    found->Close();
    if (customersOwn)
        return;
    const QString name = Cut(m_FirstName, kRepresentative, QStringLiteral("Name"));
    const QString surname = Cut(m_LastName, kRepresentative, QStringLiteral("Surname"));
    const QString email = Cut(m_Email, kRepresentative, QStringLiteral("Email"));
    if (!dmlGlobals->IsQueryEmpty(
            UStrings::ListStr("SELECT RecID FROM Representative WHERE FK_Customer = "
                              ":FK_Customer AND Name = :Name AND Surname = :Surname AND "
                              "Email = :Email"),
            {customerID, name, surname, email}))
        return;
    dmlGlobals->AddRepresentative(customerID, name, surname,
                                  Cut(m_Cell, kRepresentative, QStringLiteral("Mobile")), email);
    ++RepresentativesAdded;
}
