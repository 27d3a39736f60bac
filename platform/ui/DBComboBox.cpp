#include "platform/ui/DBComboBox.h"

#include "platform/db/DB.h"

#include <QLineEdit>

TDBComboBox::TDBComboBox(QWidget* parent) : QComboBox(parent), TDataControl(this)
{
    setInsertPolicy(QComboBox::NoInsert);
    m_link->OnLoad = [this](TField* field) { ShowValue(field ? field->AsString() : QString()); };
    m_link->OnWrite = [this](TField* field)
    { WriteFieldText(field, isEditable() || currentIndex() >= 0 ? currentText() : QString()); };
    ForwardFocusEvents(this);
    connect(this, &QComboBox::activated, this, &TDBComboBox::UserChanged);
    connect(this, &QComboBox::editTextChanged, this,
            [this]
            {
                if (lineEdit() && lineEdit()->isModified())
                    UserChanged();
            });
    // Items filled in after a record was shown must show its value, never pick a value of their own.
    const auto itemsChanged = [this]
    {
        if (m_link->DataSource() && !m_link->Modified())
            m_link->Load();
    };
    connect(model(), &QAbstractItemModel::rowsInserted, this, itemsChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, itemsChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, itemsChanged);
}

void TDBComboBox::setCurrentIndex(int index)
{
    QComboBox::setCurrentIndex(index);
    ProgramChanged();
}

void TDBComboBox::setCurrentText(const QString& text)
{
    QComboBox::setCurrentText(text);
    ProgramChanged();
}

void TDBComboBox::setEditText(const QString& text)
{
    QComboBox::setEditText(text);
    ProgramChanged();
}

void TDBComboBox::ShowValue(const QString& value)
{
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    QComboBox::setCurrentIndex(index);
    if (isEditable())
        QComboBox::setEditText(value);
}

void TDBComboBox::UserChanged()
{
    if (NoteChange())
        emit Change();
}

void TDBComboBox::ProgramChanged()
{
    NoteChange();
}
