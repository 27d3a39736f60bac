#pragma once
// The address-book import: a walk over the contacts of an address book, and the visitor that turns them
// into customers and representatives.
#include "exchange/Uwab.h"

#include <QHash>
#include <QString>

namespace UAbstract
{
class TProgress;
}

class CWABIterator : public CWABAccess
{
public:
    // Told what the walk meets, in order.
    class IVisitor
    {
    public:
        virtual void Begin() = 0;
        // The walk went through every row, or was cancelled; not sent when it failed.
        virtual void End() = 0;
        // Before a row's properties with true, after them with false.
        virtual void OnRow(SRow* row, bool begin) = 0;
        // Each property of a row but its entry identifier.
        virtual void OnRowProperty(SPropValue* prop) = 0;
        // Before a contact's properties with true, after them with false.
        virtual void OnMailUser(IMailUser* user, bool begin) = 0;
        virtual void OnMailUserProperty(SPropValue* prop) = 0;

    protected:
        ~IVisitor() = default;
    };

    using CWABAccess::CWABAccess;

    // Walks every row of the default container, stepping `progress` once a row; stops before the next row
    // once the progress is cancelled. Without a visitor it walks all the same and tells nothing.
    void Iterate(IVisitor* visitor, UAbstract::TProgress* progress);

protected:
    virtual void VisitRow(SRow* row);
    virtual void VisitRowProperty(SPropValue* prop);
    virtual void VisitMailUser(IMailUser* user);
    virtual void VisitMailUserProperty(SPropValue* prop);

    IVisitor* m_pVisitor = nullptr;
    UAbstract::TProgress* m_pProgress = nullptr;
};

// Writes the contacts of a walk to the database. A contact whose company is no customer yet becomes a new
// customer; one whose company is a customer becomes a representative of it; one without a company is
// passed over. A contact already there is not written again: one is the same contact when its given
// name, surname and e-mail address equal those the customer was made with, or those of one of that
// customer's representatives. Every text is cleaned as typing would clean it, trimmed and cut to its
// column's width before it is looked up or stored.
// What was written stays, also when the walk is cancelled or fails.
class CWABImporter : public CWABIterator::IVisitor
{
public:
    CWABImporter();
    ~CWABImporter();
    CWABImporter(const CWABImporter&) = delete;
    CWABImporter& operator=(const CWABImporter&) = delete;

    void Begin() override;
    void End() override;
    void OnRow(SRow* row, bool begin) override;
    void OnRowProperty(SPropValue* prop) override;
    void OnMailUser(IMailUser* user, bool begin) override;
    void OnMailUserProperty(SPropValue* prop) override;

    // What this import wrote.
    int CustomersAdded = 0;
    int RepresentativesAdded = 0;

private:
    // The text as the table's column takes it: one line cleaned as typing cleans it (no control characters,
    // no bidirectional overrides) without the blanks around it, as a key is, cut to the column's width.
    QString Stored(const QString& text, const QString& table, const QString& column) const;
    void ImportContact(const QString& company);
    void FinishTransaction();

    QString m_CompanyName;
    QString m_Email;
    QString m_Tel;
    QString m_Fax;
    QString m_Cell;
    QString m_FirstName;
    QString m_LastName;
    int m_CustomerNumber = 1;
    // "table.column" (lower case) -> width in characters.
    QHash<QString, int> m_widths;
    bool m_inTransaction = false;
};
