#pragma once
// What every data-aware control shares: the link to one field of a data source's dataset.
//
// A control shows its field's value whenever the dataset moves to another record or the field is written,
// and writes back only what the user or the program changed in it: when focus leaves it and when the data
// source asks before a post. Showing a value never counts as a change and never alters the value, so an
// untouched control leaves its field exactly as it was read.
#include "platform/db/DB.h"
#include "platform/sys/Text.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

class TFieldDataLink : public QObject
{
    Q_OBJECT

public:
    // The link watches `control`'s focus and lives as its child.
    explicit TFieldDataLink(QWidget* control);

    QWidget* Control() const { return m_control; }

    // The data source's object name, as a form file gives it; BindDataControls resolves it.
    QString DataSourceName() const { return m_dataSourceName; }
    void SetDataSourceName(const QString& name);
    TDataSource* DataSource() const { return m_dataSource; }
    // Binds to `source` (nullptr unbinds) and shows the current value at once.
    void SetDataSource(TDataSource* source);

    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString& fieldName);

    TDataSet* DataSet() const;
    // The bound field, or nullptr when unbound, unknown or when the dataset has no current record.
    TField* Field() const;
    // The field when it exists, whether or not there is a current record.
    TField* FieldDefinition() const;
    // The dataset is in the edit or insert state, so the field may be written.
    bool CanWrite() const;

    // A change by the user or the program that the field has not received yet.
    bool Modified() const { return m_modified; }
    void SetModified() { m_modified = true; }

    // Reloads the control from the field; the control forgets its own changes.
    void Load();
    // Writes a pending change to the field (nothing when unchanged or when the dataset is not editing).
    void UpdateRecord();
    // Load is running: the control's change signals come from the field, not from a change.
    bool Loading() const { return m_loading > 0; }

    // Set by the control: show `field` (nullptr: show nothing) and write the control's value into `field`.
    std::function<void(TField* field)> OnLoad;
    std::function<void(TField* field)> OnWrite;

signals:
    // Focus came to or left the control from another control of the same window (never window activation).
    void Enter();
    void Exit();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void OnDataChange(TField* field);
    void FocusLeft();

    QWidget* m_control;
    QString m_dataSourceName;
    QPointer<TDataSource> m_dataSource;
    QString m_fieldName;
    QList<QMetaObject::Connection> m_connections;
    bool m_modified = false;
    bool m_entered = false;
    int m_loading = 0;
};

// The binding half of every data-aware control: its field name and data source, as Qt properties
// (dataField, dataSource) that form files set, and the link that does the work.
class TDataControl
{
public:
    QString dataField() const;
    void setDataField(const QString& fieldName);
    // The data source's object name; BindDataControls finds the source by it.
    QString dataSourceName() const;
    void setDataSource(const QString& name);
    void setDataSource(TDataSource* source);
    TFieldDataLink* dataLink() const { return m_link; }
    // The bound field while the dataset has a current record, else nullptr.
    TField* field() const;

protected:
    explicit TDataControl(QWidget* control);
    ~TDataControl() = default;
    // The control's value changed: true when the change is the user's or the program's (then it is
    // remembered for writing), false when a shown record caused it.
    bool NoteChange();
    // The most characters typing may produce: the smaller of `maxLength` (when given) and the size of a
    // text field.
    int TypingLimit(int maxLength) const;
    // The most characters a value the control shows may have: as many as the field's column holds (a
    // text field's display width), or `maxLength` for a control bound to no field.
    int LongestValue(int maxLength) const;
    // Connects the link's Enter and Exit to the control's signals of those names.
    template <class Control> void ForwardFocusEvents(Control* control)
    {
        QObject::connect(m_link, &TFieldDataLink::Enter, control, &Control::Enter);
        QObject::connect(m_link, &TFieldDataLink::Exit, control, &Control::Exit);
    }

    TFieldDataLink* m_link;
};

// Binds every data-aware control below `form` to the source whose object name equals the control's
// dataSource name. Controls naming no source, or one not in `sources`, stay as they are.
void BindDataControls(QWidget* form, const QList<TDataSource*>& sources);

// The dataset has a record whose fields can be read: open, and either not empty or holding a new record.
bool HasCurrentRecord(const TDataSet* dataSet);

// Writes text typed into a control into `field`, converting it for the field's type: an empty text empties
// a number or date field; a text that is no number throws EDatabaseError for a number field.
void WriteFieldText(TField* field, const QString& text);

// The background of a control that shows a value the user may not change.
QColor ReadOnlyBackground();
// Gives `control` the read-only background, or puts the normal one back.
void ShowReadOnly(QWidget* control, bool readOnly);
