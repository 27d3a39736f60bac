#pragma once
// The XML export: the interfaces between the main window and the writer, and the writer itself.
//
// IExporter is what the main window runs, IExportQuery what the writer asks of the main window (the tables
// and the file to write), and IExportProgress the progress the writer drives and tells where it is.
#include "core/UAbstract.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <memory>

class QSaveFile;
class TDateTimeText;
class TDataSet;
class TField;

class IExportQuery
{
public:
    // The table of an export index: 0 calls, 1 call comments, 2 customers, 3 items, 4 workers, 5 service
    // contracts; null for any other index.
    virtual TDataSet* GetDataSet(char index) = 0;
    // Asks the user for the file to write; the full path, or empty when the user chose none.
    virtual QString GetTargetFileName(const QString& filter, const QString& defaultExtension) = 0;

protected:
    ~IExportQuery() = default;
};

class IExportProgress : public virtual UAbstract::IProgress
{
public:
    virtual void BeginExport() = 0;
    virtual void ProgressRangeSet() = 0;
    virtual void BeginWrite() = 0;
    virtual void EndExport() = 0;
    // No file was chosen: the export ends without writing anything.
    virtual void ExportCancelled() = 0;
    virtual void BeginTable() = 0;
    virtual void EndTable() = 0;
    virtual void BeginRow() = 0;
    virtual void EndRow() = 0;
    virtual void BeginField() = 0;
    virtual void EndField() = 0;

protected:
    ~IExportProgress() = default;
};

class IExporter
{
public:
    // Failures are exceptions. The number of rows written is the progress position afterwards.
    virtual void Export(IExportQuery* query, IExportProgress* progress) = 0;

protected:
    ~IExporter() = default;
};

// Writes the customers, items, service contracts, workers and calls into one UTF-8 XML file:
//
//   <Database version='1.0'>
//   <Table name='tblCustomer'>
//     <Row>
//       <Fld name='CustomerID'>CUST0001</Fld>
//     </Row>
//   </Table>
//   ...
//   </Database>
//
// every line ending in CR LF but the last. Names and values are escaped, a CR in a value is written as
// "&#13;" so that it reads back, and characters XML cannot hold are left out. Dates are written as the
// user reads them: the short date, and the time with seconds unless it is midnight. The markup is
// formatted here rather than through QXmlStreamWriter, which costs an allocation for each piece of markup
// and so writes a large database at half the speed. The file is written beside its target and takes its
// place only when it is complete: a failed export leaves the file that was there before, or none. A
// cancelled export is complete too: the rows written before the cancel, and the later tables empty.
class TXMLExporter : public IExporter
{
public:
    TXMLExporter();
    virtual ~TXMLExporter();
    TXMLExporter(const TXMLExporter&) = delete;
    TXMLExporter& operator=(const TXMLExporter&) = delete;

    void Export(IExportQuery* query, IExportProgress* progress) override;

    // The text as it stands in the file: UTF-8, "&", "<", ">", quotes and CR as references, and the
    // characters XML 1.0 forbids (control characters other than tab, line feed and carriage return,
    // unpaired surrogates, U+FFFE and U+FFFF) left out.
    static QByteArray Escaped(QStringView text);

protected:
    virtual void WriteField(TField* field);
    virtual void WriteRow();
    virtual void WriteTable(TDataSet* table);

private:
    // Moves what the writer has formatted to the file once enough of it has gathered, or now.
    void Flush(bool always);

    TDataSet* m_pCall = nullptr;
    TDataSet* m_pCallComments = nullptr;
    TDataSet* m_pCustomer = nullptr;
    TDataSet* m_pItem = nullptr;
    TDataSet* m_pWorker = nullptr;
    TDataSet* m_pServiceContract = nullptr;
    IExportProgress* m_pProgress = nullptr;
    IExportQuery* m_pQuery = nullptr;
    QString m_FileName;
    std::unique_ptr<QSaveFile> m_pStream;
    QByteArray m_Pending;                           // formatted, not yet in the file
    QHash<const TField*, QByteArray> m_FieldStarts; // "    <Fld name='...'>" of each field met
    std::unique_ptr<TDateTimeText> m_pDateText;
    TDataSet* m_pCurrentDataSet = nullptr;
};
