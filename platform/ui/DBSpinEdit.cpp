#include "platform/ui/DBSpinEdit.h"

#include "platform/db/DB.h"

TDBSpinEdit::TDBSpinEdit(QWidget* parent) : QSpinBox(parent), TDataControl(this)
{
    m_link->OnLoad = [this](TField* field)
    {
        // A value outside the range shows as the nearest end; the field keeps it unless the user changes it.
        bool ok = false;
        const int value = field ? field->Value().toString().trimmed().toInt(&ok) : 0;
        setValue(ok ? value : minimum());
    };
    m_link->OnWrite = [this](TField* field)
    {
        if (field->DataType() == TFieldType::ftInteger)
            return field->SetAsInteger(value());
        WriteFieldText(field, QString::number(value()));
    };
    ForwardFocusEvents(this);
    connect(this, &QSpinBox::valueChanged, this, &TDBSpinEdit::ValueChanged);
}

void TDBSpinEdit::ValueChanged()
{
    if (NoteChange())
        emit Change();
}
