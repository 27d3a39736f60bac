#pragma once
// A data-aware combo box: a drop-down list of fixed items (not editable) or a combo box that also takes
// free text (editable). A value not among the items shows no selection in a drop-down list.
#include "platform/ui/DataLink.h"

#include <QComboBox>

class TDBComboBox : public QComboBox, public TDataControl
{
    Q_OBJECT
    Q_PROPERTY(QString dataField READ dataField WRITE setDataField)
    Q_PROPERTY(QString dataSource READ dataSourceName WRITE setDataSource)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex)
    Q_PROPERTY(QString currentText READ currentText WRITE setCurrentText USER true)

public:
    explicit TDBComboBox(QWidget* parent = nullptr);

    // Changes by the program: written to the field later, but they fire no Change.
    void setCurrentIndex(int index);
    void setCurrentText(const QString& text);
    void setEditText(const QString& text);
    // An editable box drops from what is typed or pasted the characters no field takes (TypeableText).
    void setEditable(bool editable);

signals:
    // The user picked an item or typed; never for the program's changes or a shown record.
    void Change();
    void Enter();
    void Exit();

private:
    void ShowValue(const QString& value);
    void UserChanged();
    void ProgramChanged();

    friend class TComboTypingValidator;
    QString m_shownText;              // the edit's text before the change being checked
    int m_unfiltered = 0;             // inside a change by the program
    bool m_typedTextFiltered = false; // the validator has just taken characters out of what the user typed
};
