/*
 * Links a data-aware control to one field: a TFieldDataLink filters its control's events, turns
 * focus into Enter and Exit, and writes a pending change when focus moves inside the form. It
 * follows the data source's DataChange to reload through OnLoad and its UpdateData to write
 * through OnWrite. While Load runs, m_loading is above zero, so NoteChange ignores the value
 * changes the load itself causes; m_modified holds a change until a write or the next Load. The
 * free functions convert typed text to field types, size controls to their fields and bind
 * controls to sources by object name.
 */
#include "platform/ui/DataLink.h"

#include "platform/db/DB.h"
#include "platform/ui/Dialogs.h"

#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QPalette>
#include <QWidget>

namespace
{

// Focus that goes to another window or to a popup comes back to the same control: no move inside the form.
bool IsMoveInsideForm(Qt::FocusReason reason)
{
    return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason &&
           reason != Qt::MenuBarFocusReason;
}

// A failed write on leaving a control happens inside Qt's event delivery, which must not see exceptions.
void ShowWriteFailure(const std::function<void()>& write)
{
    try
    {
        write();
    }
    catch (const Exception& e)
    {
        MessageDlg(e.Message(), mtError, mbOK);
    }
    catch (const std::exception& e)
    {
        MessageDlg(QString::fromUtf8(e.what()), mtError, mbOK);
    }
}

[[noreturn]] void ThrowNotValid(const QString& text, const char* what)
{
    // Example message: 'abc' is not a valid integer value.
    throw EDatabaseError(QStringLiteral("'%1' is not a valid %2").arg(text, QLatin1String(what)));
}

} // namespace

TFieldDataLink::TFieldDataLink(QWidget* control) : QObject(control), m_control(control)
{
    // The link is the control's child, so it goes with the control, and the filter sees the
    // control's events before the control does.
    control->installEventFilter(this);
}

void TFieldDataLink::SetDataSourceName(const QString& name)
{
    m_dataSourceName = name;
}

void TFieldDataLink::SetDataSource(TDataSource* source)
{
    // The old connections go first, so a rebound link never follows two sources.
    for (const QMetaObject::Connection& c : m_connections)
        disconnect(c);
    m_connections.clear();
    m_dataSource = source;
    if (source)
    {
        // A source without an object name keeps the name the link already had.
        if (!source->objectName().isEmpty())
            m_dataSourceName = source->objectName();
        m_connections << connect(source, &TDataSource::DataChange, this, &TFieldDataLink::OnDataChange);
        m_connections << connect(source, &TDataSource::UpdateData, this, &TFieldDataLink::UpdateRecord);
    }
    // Runs for nullptr too: OnLoad then gets no field and the control shows nothing.
    Load();
}

void TFieldDataLink::SetFieldName(const QString& fieldName)
{
    // An unchanged name returns before Load, which would otherwise discard a pending change.
    if (fieldName == m_fieldName)
        return;
    m_fieldName = fieldName;
    Load();
}

TDataSet* TFieldDataLink::DataSet() const
{
    return m_dataSource ? m_dataSource->DataSet() : nullptr;
}

TField* TFieldDataLink::FieldDefinition() const
{
    TDataSet* dataSet = DataSet();
    if (!dataSet || m_fieldName.isEmpty())
        return nullptr;
    return dataSet->FindField(m_fieldName);
}

TField* TFieldDataLink::Field() const
{
    return HasCurrentRecord(DataSet()) ? FieldDefinition() : nullptr;
}

bool TFieldDataLink::CanWrite() const
{
    const TDataSet* dataSet = DataSet();
    if (!dataSet)
        return false;
    return dataSet->State() == TDataSetState::dsEdit || dataSet->State() == TDataSetState::dsInsert;
}

void TFieldDataLink::Load()
{
    // Cleared before the early return as well: reloading always forgets the control's own change,
    // even without OnLoad.
    m_modified = false;
    if (!OnLoad)
        return;
    ++m_loading;
    struct Done
    {
        int& loading;
        ~Done() { --loading; }
    } done{m_loading};
    OnLoad(Field());
    m_modified = false;
}

void TFieldDataLink::UpdateRecord()
{
    if (!m_modified || !CanWrite() || !OnWrite)
        return;
    TField* field = FieldDefinition();
    if (!field)
        return;
    OnWrite(field);
    // Cleared only after OnWrite returns: when WriteFieldText throws for bad text, the change
    // stays pending and is written again on the next focus move or post.
    m_modified = false;
}

void TFieldDataLink::OnDataChange(TField* field)
{
    // A control without a field (an HTML label) shows the whole record, so every field concerns it.
    if (field && !m_fieldName.isEmpty() && field != FieldDefinition())
        return;
    Load();
}

bool TFieldDataLink::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_control)
        return false;
    switch (event->type())
    {
    case QEvent::FocusIn:
        // Focus coming back from another window finds m_entered still set, since that focus loss
        // left it alone, so no second Enter is emitted.
        if (!m_entered)
        {
            m_entered = true;
            emit Enter();
        }
        break;
    case QEvent::FocusOut:
        if (m_entered && IsMoveInsideForm(static_cast<QFocusEvent*>(event)->reason()))
            FocusLeft();
        break;
    case QEvent::Hide:
        // A closed form starts afresh when shown again: focus given then is an entry.
        m_entered = false;
        break;
    default:
        break;
    }
    return false;
}

void TFieldDataLink::FocusLeft()
{
    m_entered = false;
    // The write comes before Exit, and its failure is shown, not thrown, so Exit is emitted either
    // way.
    ShowWriteFailure([this] { UpdateRecord(); });
    emit Exit();
}

TDataControl::TDataControl(QWidget* control) : m_link(new TFieldDataLink(control)) {}

QString TDataControl::dataField() const
{
    return m_link->FieldName();
}

void TDataControl::setDataField(const QString& fieldName)
{
    m_link->SetFieldName(fieldName);
}

QString TDataControl::dataSourceName() const
{
    return m_link->DataSourceName();
}

void TDataControl::setDataSource(const QString& name)
{
    m_link->SetDataSourceName(name);
}

void TDataControl::setDataSource(TDataSource* source)
{
    m_link->SetDataSource(source);
}

TField* TDataControl::field() const
{
    return m_link->Field();
}

bool TDataControl::NoteChange()
{
    if (m_link->Loading())
        return false;
    m_link->SetModified();
    return true;
}

namespace
{
// A whole number is stored in 32 bits: "-2147483648" is the longest one there is.
constexpr int kIntegerLength = 11;
} // namespace

int TDataControl::TypingLimit(int maxLength) const
{
    // Typing never goes past what the field stores, whatever the form allows.
    const TField* field = m_link->FieldDefinition();
    // Example: maxLength 20 with a string field of size 10 gives 10; maxLength 0 with an integer
    // field gives 11; a float field gives maxLength; a result of 0 means no limit to the memo's
    // Room.
    int size = 0;
    if (field && field->DataType() == TFieldType::ftString)
        size = field->Size();
    else if (field && field->DataType() == TFieldType::ftInteger)
        size = kIntegerLength;
    if (maxLength > 0 && size > 0)
        return qMin(maxLength, size);
    return maxLength > 0 ? maxLength : size;
}

int TDataControl::LongestValue(int maxLength) const
{
    // A value is never cut when it is shown, so what the column holds counts, whatever typing allows.
    const TField* field = m_link->FieldDefinition();
    // A string field counts its display width, an integer field 11 and any other field type 0;
    // only a control bound to no field uses maxLength.
    if (field && field->DataType() == TFieldType::ftString)
        return field->DisplayWidth();
    if (field && field->DataType() == TFieldType::ftInteger)
        return kIntegerLength;
    return field ? 0 : maxLength;
}

void BindDataControls(QWidget* form, const QList<TDataSource*>& sources)
{
    if (!form)
        return;
    // Links are children of their controls, and findChildren searches recursively, so controls
    // inside nested widgets are found; the first source with the matching name wins.
    const QList<TFieldDataLink*> links = form->findChildren<TFieldDataLink*>();
    for (TFieldDataLink* link : links)
    {
        const QString name = link->DataSourceName();
        if (name.isEmpty())
            continue;
        for (TDataSource* source : sources)
        {
            if (source && source->objectName() == name)
            {
                link->SetDataSource(source);
                break;
            }
        }
    }
}

bool HasCurrentRecord(const TDataSet* dataSet)
{
    if (!dataSet || !dataSet->Active())
        return false;
    // Insert or edit counts even on an empty dataset: a new record being added to an empty table
    // can be read.
    if (dataSet->State() == TDataSetState::dsInsert || dataSet->State() == TDataSetState::dsEdit)
        return true;
    return !dataSet->IsEmpty();
}

void WriteFieldText(TField* field, const QString& text)
{
    if (!field)
        return;
    // Only the conversions use the trimmed text; a string field gets the text as typed, and the
    // error message quotes it untrimmed.
    const QString trimmed = text.trimmed();
    switch (field->DataType())
    {
    case TFieldType::ftInteger:
    {
        if (trimmed.isEmpty())
            return field->Clear();
        bool ok = false;
        const int value = trimmed.toInt(&ok);
        if (!ok)
            ThrowNotValid(text, "integer value");
        return field->SetAsInteger(value);
    }
    case TFieldType::ftFloat:
    {
        if (trimmed.isEmpty())
            return field->Clear();
        bool ok = false;
        const double value = trimmed.toDouble(&ok);
        if (!ok)
            ThrowNotValid(text, "floating point value");
        return field->SetValue(value);
    }
    case TFieldType::ftBoolean:
        if (trimmed.isEmpty())
            return field->Clear();
        if (trimmed.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return field->SetAsBoolean(true);
        if (trimmed.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return field->SetAsBoolean(false);
        // ThrowNotValid never returns, so this case does not fall into the date case.
        ThrowNotValid(text, "boolean value");
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
    {
        if (trimmed.isEmpty())
            return field->Clear();
        // Only ISO 8601 text parses; anything else throws.
        const QDateTime value = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
        if (!value.isValid())
            ThrowNotValid(text, "date and time");
        return field->SetAsDateTime(value);
    }
    case TFieldType::ftString:
    case TFieldType::ftUnknown:
        break;
    }
    field->SetAsString(text);
}

QColor ReadOnlyBackground()
{
    return QColor(Qt::gray);
}

void ShowReadOnly(QWidget* control, bool readOnly)
{
    QPalette palette = control->palette();
    // The normal background comes from the application palette for this widget, so turning
    // read-only off restores it even after several calls.
    palette.setColor(QPalette::Base,
                     readOnly ? ReadOnlyBackground() : QApplication::palette(control).color(QPalette::Base));
    control->setPalette(palette);
}
