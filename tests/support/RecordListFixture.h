#pragma once
// One of the program's list windows over the test's own database, made as the main window makes it: the
// forms it needs first, then the list (with its popup twin, where it has one) sorted by its key,
// maximised, over the open database and current. The globals the program keeps the list and those forms
// in are cleared when the fixture goes.
#include "ListDriving.h"
#include "ListWindowFixture.h"
#include "records/FBaseEditor.h"

#include <QList>
#include <QString>
#include <functional>

// Makes the list into `global` and shows it as the main window does: sorted by `key` (list queries have
// no order of their own), maximised, over the open database, the active window.
template <class List> List* OpenList(ListWindowFixture& f, List*& global, TQuery* rows, const QString& key)
{
    rows->SetSortField(key);
    f.app.CreateForm(global);
    global->SetWindowState(wsMaximized);
    f.dm->SetDatabaseActive(true);
    f.activate(global);
    return global;
}

// `Editor` is the list's record editor, which add and edit play their script in.
template <class List, class Editor = TfrmBaseEditor> class RecordListFixture : public ListWindowFixture
{
public:
    // `global` is where the program keeps the list, `query` its list query and `keyField` the field its
    // rows are told apart by. The test fills the tables, makes the forms the list needs and then opens it.
    RecordListFixture(List*& global, TQuery* TdmlGlobals::*query, const QString& keyField)
        : rows(dm.get()->*query), key(keyField), m_global(global)
    {
    }
    ~RecordListFixture()
    {
        app.DestroyComponents();
        m_global = nullptr;
        for (const std::function<void()>& forget : m_forget)
            forget();
    }
    RecordListFixture(const RecordListFixture&) = delete;
    RecordListFixture& operator=(const RecordListFixture&) = delete;

    // Makes a form the list needs into the program's global for it, as the start-up does.
    template <class Form> void make(Form*& form)
    {
        app.CreateForm(form);
        m_forget << [&form] { form = nullptr; };
    }
    void open()
    {
        list = OpenList(*this, m_global, rows, key);
        twin = static_cast<List*>(list->frmPopup);
    }

    QString current() const { return rows->FieldByName(key)->AsString(); }
    void go(const QString& value) { QVERIFY(rows->Locate(key, value)); }
    void rowDown() { RowDown(list->dbcGrid); }
    void idleStep() { IdleStep(app); }

    // Runs the list's editor to add a record, or to edit the row whose key is `value`, playing
    // `whileShown` in it.
    bool add(const std::function<void(Editor&)>& whileShown)
    {
        playInEditor(whileShown);
        return list->AppendRecord();
    }
    bool edit(const QString& value, const std::function<void(Editor&)>& whileShown)
    {
        go(value);
        playInEditor(whileShown);
        return list->EditCurrentRecord();
    }

    TQuery* rows;
    QString key;
    List* list = nullptr;
    // The popup twin; null for a list that has none.
    List* twin = nullptr;

private:
    void playInEditor(const std::function<void(Editor&)>& whileShown)
    {
        dialogs.modalScripts.enqueue([whileShown](TForm& form) { whileShown(static_cast<Editor&>(form)); });
    }

    List*& m_global;
    QList<std::function<void()>> m_forget;
};
