#include "exchange/Exporting.h"

#include "platform/db/DB.h"
#include "platform/sys/Clock.h"
#include "platform/sys/Exception.h"
#include "platform/sys/Files.h"

#include <QSaveFile>
#include <QScopeGuard>
#include <array>

namespace
{

// The formatted text goes to the file in pieces of about this many bytes.
constexpr qsizetype kFlushBytes = 256 * 1024;

constexpr bool IsXmlChar(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

// What an ASCII character becomes in the file: null for one written as it is, the empty text for one XML
// cannot hold, else its reference. A CR is a reference too, or a reader would turn it into a line feed.
constexpr std::array<const char*, 128> AsciiReplacements()
{
    std::array<const char*, 128> table{};
    for (char32_t c = 0; c < 0x20; ++c)
        if (!IsXmlChar(c))
            table[c] = "";
    table['<'] = "&lt;";
    table['>'] = "&gt;";
    table['&'] = "&amp;";
    table['"'] = "&quot;";
    table['\''] = "&apos;";
    table['\r'] = "&#13;";
    return table;
}
constexpr std::array<const char*, 128> kAsciiReplacements = AsciiReplacements();

// The most bytes one UTF-16 unit can take in the file: "&quot;".
constexpr qsizetype kMostBytesPerUnit = 6;

char* PutUtf8(char* out, char32_t c)
{
    if (c < 0x800)
    {
        *out++ = char(0xC0 | (c >> 6));
        *out++ = char(0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    else
    {
        *out++ = char(0xF0 | (c >> 18));
        *out++ = char(0x80 | ((c >> 12) & 0x3F));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// Appends the text as UTF-8 with the markup characters and CR as references; what XML cannot hold is
// left out. Written straight into the buffer: most values are short and plain, and appending them a
// character at a time cost more than reading them from the database.
void AppendEscaped(QByteArray& out, QStringView text)
{
    const qsizetype was = out.size();
    out.resize(was + text.size() * kMostBytesPerUnit);
    char* put = out.data() + was;
    const char16_t* chars = text.utf16();
    const qsizetype count = text.size();
    for (qsizetype i = 0; i < count; ++i)
    {
        char32_t c = chars[i];
        if (c < 0x80)
        {
            const char* replacement = kAsciiReplacements[c];
            if (!replacement)
                *put++ = char(c);
            else
                while (*replacement)
                    *put++ = *replacement++;
            continue;
        }
        if (QChar::isHighSurrogate(c) && i + 1 < count && QChar::isLowSurrogate(chars[i + 1]))
            c = QChar::surrogateToUcs4(char16_t(c), chars[++i]);
        if (IsXmlChar(c))
            put = PutUtf8(put, c);
    }
    out.resize(put - out.constData());
}

// A value as the user reads it: a date as the user's short date and a time with seconds, no time at
// midnight. A date the engine cannot read is written as it is stored rather than lost.
QString FieldText(const TField* field, const TDateTimeText& dateText)
{
    if (field->DataType() != TFieldType::ftDate && field->DataType() != TFieldType::ftDateTime)
        return field->AsString();
    // The engine gives a date it can read as "yyyy-MM-dd HH:mm:ss.zzz"; read as plain text, it costs no
    // look-up of the time zone.
    const QString stored = field->AsString();
    const QStringView text(stored);
    const QDate date = QDate::fromString(text.left(10), Qt::ISODate);
    const QTime time = text.size() > 11 ? QTime::fromString(text.mid(11), Qt::ISODateWithMs) : QTime(0, 0);
    return date.isValid() && time.isValid() ? dateText(date, time) : stored;
}

} // namespace

TXMLExporter::TXMLExporter() = default;

// An export that ended by an exception still holds its file here: dropping it leaves no partial file.
TXMLExporter::~TXMLExporter() = default;

QByteArray TXMLExporter::Escaped(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    AppendEscaped(out, text);
    return out;
}

void TXMLExporter::Export(IExportQuery* query, IExportProgress* progress)
{
    m_pQuery = query;
    m_pProgress = progress;
    if (!m_pQuery)
        throw Exception(QStringLiteral("Cannot export: NULL Query object."));
    if (!m_pProgress)
        throw Exception(QStringLiteral("Cannot export: NULL Progress object."));
    m_pProgress->BeginExport();

    m_FileName =
        m_pQuery->GetTargetFileName(QStringLiteral("XML Files (*.xml)|*.xml"), QStringLiteral(".xml"));
    if (m_FileName.isEmpty())
    {
        m_pProgress->ExportCancelled();
        return;
    }

    m_pStream = std::make_unique<QSaveFile>(m_FileName);
    // Unbuffered, so that a write the disk refuses fails at once with its reason instead of in a flush that
    // the commit does not report.
    if (!m_pStream->open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    {
        const QString reason = m_pStream->errorString();
        m_pStream.reset();
        throw Exception(QStringLiteral("Cannot create file \"%1\". %2").arg(m_FileName, reason));
    }
    m_Pending.clear();
    m_Pending.reserve(kFlushBytes + 64 * 1024);
    m_FieldStarts.clear();
    m_pDateText = std::make_unique<TDateTimeText>();

    m_pCall = m_pQuery->GetDataSet(0);
    m_pCallComments = m_pQuery->GetDataSet(1);
    m_pCustomer = m_pQuery->GetDataSet(2);
    m_pItem = m_pQuery->GetDataSet(3);
    m_pWorker = m_pQuery->GetDataSet(4);
    m_pServiceContract = m_pQuery->GetDataSet(5);
    for (TDataSet* dataSet : {m_pCall, m_pCallComments, m_pCustomer, m_pItem, m_pWorker, m_pServiceContract})
        if (!dataSet)
            throw Exception(QStringLiteral("Cannot export: NULL DataSet object."));

    m_pProgress->SetMin(0);
    m_pProgress->SetStep(1);
    // The call comments are not written, but counting them keeps the range the same as the tables'.
    m_pProgress->SetMax(m_pCustomer->RecordCount() + m_pWorker->RecordCount() + m_pItem->RecordCount() +
                        m_pServiceContract->RecordCount() + m_pCall->RecordCount() +
                        m_pCallComments->RecordCount());
    m_pProgress->ProgressRangeSet();
    m_pProgress->BeginWrite();

    m_Pending.append("<Database version='1.0'>\r\n");
    for (TDataSet* table : {m_pCustomer, m_pItem, m_pServiceContract, m_pWorker, m_pCall})
        WriteTable(table);
    m_Pending.append("</Database>");
    m_pProgress->EndExport();
    Flush(true);

    // A cancelled export is complete all the same: the rows written before the cancel, the later tables
    // empty.
    if (!m_pStream->commit())
    {
        const QString reason = m_pStream->errorString();
        m_pStream.reset();
        throw Exception(QStringLiteral("Cannot write file \"%1\". %2").arg(m_FileName, reason));
    }
    m_pStream.reset();
}

void TXMLExporter::WriteTable(TDataSet* table)
{
    m_pCurrentDataSet = table;
    m_pProgress->BeginTable();
    m_Pending.append("<Table name='");
    AppendEscaped(m_Pending, table->objectName());
    m_Pending.append("'>\r\n");
    // The tables are the ones the windows show: without this every row written would repaint them and
    // run their detail queries again.
    table->DisableControls();
    const auto enable = qScopeGuard([table] { table->EnableControls(); });
    table->First();
    while (!table->Eof())
    {
        if (m_pProgress->IsCancelled())
            break;
        WriteRow();
        table->Next();
        m_pProgress->StepIt();
        Flush(false);
    }
    m_pProgress->EndTable();
    m_Pending.append("</Table>\r\n");
}

void TXMLExporter::WriteRow()
{
    m_pProgress->BeginRow();
    m_Pending.append("  <Row>\r\n");
    for (TField* field : m_pCurrentDataSet->Fields())
        WriteField(field);
    m_Pending.append("  </Row>\r\n");
    m_pProgress->EndRow();
}

void TXMLExporter::WriteField(TField* field)
{
    m_pProgress->BeginField();
    if (field)
    {
        auto start = m_FieldStarts.constFind(field);
        if (start == m_FieldStarts.constEnd())
        {
            QByteArray line("    <Fld name='");
            AppendEscaped(line, field->FieldName());
            line.append("'>");
            start = m_FieldStarts.insert(field, line);
        }
        m_Pending.append(start.value());
        AppendEscaped(m_Pending, FieldText(field, *m_pDateText));
        m_Pending.append("</Fld>\r\n");
    }
    m_pProgress->EndField();
}

void TXMLExporter::Flush(bool always)
{
    if (m_Pending.isEmpty() || (!always && m_Pending.size() < kFlushBytes))
        return;
    if (!WriteWhole(*m_pStream, m_Pending))
        throw Exception(
            QStringLiteral("Cannot write file \"%1\". %2").arg(m_FileName, m_pStream->errorString()));
    m_Pending.resize(0); // keeps the room it has
}
