/*
 * Reads and writes a dataset's field values: each TField finds its own position among its
 * dataset's fields and goes through the dataset for the stored value, turning it into its type's
 * form when read and into the stored form when written. New text is cleaned and cut to the field's
 * size on the way in, unless the record being edited already holds it. TParam only keeps a value
 * and whether it was set, and takes its type from the first typed setter while that type is still
 * unknown. Which text columns are multi-line is one process-wide set of names, replaced as a
 * whole.
 */
#include "platform/db/DbSupport.h"
#include "platform/sys/Text.h"

#include <QSet>

using namespace DbSupport;

namespace
{

QSet<QString>& DeclaredMultiLineColumns()
{
    // Function-local static, so the set exists before any field asks for it; names are kept
    // lower-case so lookups ignore case.
    static QSet<QString> names;
    return names;
}

} // namespace

void SetMultiLineColumns(const QStringList& names)
{
    QSet<QString>& columns = DeclaredMultiLineColumns();
    columns.clear();
    for (const QString& name : names)
        columns.insert(name.toLower());
}

// ---------------------------------------------------------------------------------------------------
// TField

TField::TField(TDataSet* dataSet, const QString& fieldName, TFieldType type, int size)
    : m_dataSet(dataSet), m_fieldName(fieldName), m_type(type), m_size(size)
{
}

TField::~TField() = default;

int TField::Index() const
{
    // The position in the dataset's field list is looked up on every access, so it follows fields
    // being added or removed; -1 without a dataset.
    return m_dataSet ? m_dataSet->Fields().indexOf(const_cast<TField*>(this)) : -1;
}

bool TField::IsNull() const
{
    return IsNullValue(m_dataSet->FieldValue(Index()));
}

QVariant TField::Value() const
{
    const QVariant stored = m_dataSet->FieldValue(Index());
    if (IsNullValue(stored))
        return QVariant();
    switch (m_type)
    {
    case TFieldType::ftString:
        return TextForm(stored, m_type);
    case TFieldType::ftInteger:
    {
        // toInt fails on text that is no number and on a qlonglong outside int's range, and the
        // stored value is then returned unchanged.
        bool ok = false;
        const int number = stored.toInt(&ok);
        return ok ? QVariant(number) : stored; // a text that is no number stays as it is
    }
    case TFieldType::ftBoolean:
    {
        bool ok = false;
        const bool flag = BooleanOf(stored, &ok);
        return ok ? QVariant(flag) : stored;
    }
    case TFieldType::ftDate:
    case TFieldType::ftDateTime:
        return AsDateTime();
    case TFieldType::ftFloat:
        return stored.toDouble();
    case TFieldType::ftUnknown:
        break;
    }
    return stored;
}

QString TField::AsString() const
{
    return TextForm(m_dataSet->FieldValue(Index()), m_type);
}

QString TField::TextOf(const QVariant& storedValue) const
{
    return TextForm(storedValue, m_type);
}

int TField::AsInteger() const
{
    const QVariant stored = m_dataSet->FieldValue(Index());
    if (IsNullValue(stored))
        return 0;
    // Numbers that are already numeric are converted directly; only text is trimmed and parsed, so
    // " 42 " gives 42 and "4x" throws.
    if (stored.typeId() == QMetaType::LongLong || stored.typeId() == QMetaType::Double)
        return int(stored.toLongLong());
    bool ok = false;
    const int number = stored.toString().trimmed().toInt(&ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid integer value").arg(stored.toString()));
    return number;
}

bool TField::AsBoolean() const
{
    const QVariant stored = m_dataSet->FieldValue(Index());
    if (IsNullValue(stored))
        return false;
    bool ok = false;
    const bool flag = BooleanOf(stored, &ok);
    if (!ok)
        throw EDatabaseError(QStringLiteral("'%1' is not a valid boolean value").arg(stored.toString()));
    return flag;
}

QDateTime TField::AsDateTime() const
{
    const QVariant stored = m_dataSet->FieldValue(Index());
    if (IsNullValue(stored))
        return QDateTime();
    return ParseDateTime(stored.toString());
}

bool TField::MultiLine() const
{
    // Only text fields can be multi-line; the name is matched against the lower-cased set filled
    // by SetMultiLineColumns.
    return m_type == TFieldType::ftString && DeclaredMultiLineColumns().contains(m_fieldName.toLower());
}

void TField::SetValue(const QVariant& value)
{
    // May throw EDatabaseError for text that is no number, boolean or date; an empty text becomes
    // NULL for every type but text.
    QVariant stored = StorageValue(value, m_type);
    // Every text a dataset stores comes through here, typed, pasted, a dialog's answer or the program's own,
    // so none brings a character its field may not hold. Only what is new is cleaned: a value shown and
    // written back, or put back after an edit, stays exactly as it was read.
    if (m_type == TFieldType::ftString && !IsNullValue(stored) && !RecordHolds(stored.toString()))
        stored = CutToCharacters(TypeableText(stored.toString(), MultiLine()), m_size);
    m_dataSet->SetFieldValue(Index(), stored);
}

bool TField::RecordHolds(const QString& text) const
{
    const TDataSetState state = m_dataSet->State();
    // Outside dsEdit and dsInsert nothing counts as held, so every text is cleaned.
    if (state != TDataSetState::dsEdit && state != TDataSetState::dsInsert)
        return false;
    const int index = Index();
    // Both the current and the original value are compared by their text form, so text that was
    // shown and then written back or restored is recognised.
    return text == TextOf(m_dataSet->FieldValue(index)) ||
           text == TextOf(m_dataSet->OriginalFieldValue(index));
}

void TField::SetAsString(const QString& value)
{
    // A null QString becomes the empty text, which a text field stores as such and any other type
    // stores as NULL.
    SetValue(value.isNull() ? QString(QLatin1String("")) : value);
}

void TField::SetAsInteger(int value)
{
    SetValue(value);
}

void TField::SetAsBoolean(bool value)
{
    SetValue(value);
}

void TField::SetAsDateTime(const QDateTime& value)
{
    // An invalid date and time is stored as NULL rather than passed on for conversion.
    SetValue(value.isValid() ? QVariant(value) : QVariant());
}

void TField::Clear()
{
    // Writes NULL directly, skipping both the storage conversion and the cleaning that SetValue
    // applies.
    m_dataSet->SetFieldValue(Index(), QVariant());
}

// ---------------------------------------------------------------------------------------------------
// TParam

TParam::TParam(const QString& name, TFieldType type, int size) : m_name(name), m_type(type), m_size(size) {}

void TParam::SetValue(const QVariant& value)
{
    m_value = value;
    m_bound = true;
}

void TParam::SetAsString(const QString& value)
{
    // The type is set only while it is still unknown: a later SetAsInteger on a param already
    // typed as text leaves it as text.
    if (m_type == TFieldType::ftUnknown)
        m_type = TFieldType::ftString;
    SetValue(value.isNull() ? QString(QLatin1String("")) : value);
}

void TParam::SetAsInteger(int value)
{
    if (m_type == TFieldType::ftUnknown)
        m_type = TFieldType::ftInteger;
    SetValue(value);
}

void TParam::SetAsBoolean(bool value)
{
    if (m_type == TFieldType::ftUnknown)
        m_type = TFieldType::ftBoolean;
    SetValue(value);
}

void TParam::SetAsDateTime(const QDateTime& value)
{
    if (m_type == TFieldType::ftUnknown)
        m_type = TFieldType::ftDateTime;
    SetValue(value);
}

void TParam::Clear()
{
    m_value = QVariant();
    // Clears the value and the bound flag but keeps a type taken from an earlier setter.
    m_bound = false;
}
