/*
 * Ties a check box to a field through its data link: loading sets the tick from the field, writing
 * stores the tick, and each toggle is noted as a change, emitting Click only when NoteChange
 * returns true.
 */
#include "platform/ui/DBCheckBox.h"

#include "platform/db/DB.h"

TDBCheckBox::TDBCheckBox(QWidget* parent) : QCheckBox(parent), TDataControl(this)
{
    m_link->OnLoad = [this](TField* field)
    {
        // Compared without case, so "true" ticks too; no field or a null one leaves it unticked.
        const bool ticked =
            field && field->AsString().compare(m_valueChecked, Qt::CaseInsensitive) == 0 && !field->IsNull();
        QCheckBox::setChecked(ticked);
    };
    m_link->OnWrite = [this](TField* field)
    {
        // A boolean field receives the boolean itself; every other type receives the checked or
        // unchecked text.
        if (field->DataType() == TFieldType::ftBoolean)
            return field->SetAsBoolean(isChecked());
        field->SetAsString(isChecked() ? m_valueChecked : m_valueUnchecked);
    };
    ForwardFocusEvents(this);
    connect(this, &QCheckBox::toggled, this, &TDBCheckBox::Toggled);
}

void TDBCheckBox::Toggled()
{
    if (NoteChange())
        emit Click();
}
