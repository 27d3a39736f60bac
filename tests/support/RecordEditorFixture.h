#pragma once
// A record editor over the test's own database, as at start-up: the tables filled, the database open and
// the editor built, with scripted dialogs.
#include "DataModuleFixture.h"
#include "ScriptedDialogs.h"
#include "platform/ui/Forms.h"

#include <QString>
#include <functional>
#include <memory>

template <class Editor> struct RecordEditorFixture
{
    // `table` is the editor's table and `keyField` the field that finds the record to edit; `seed` fills
    // the tables.
    RecordEditorFixture(TTable* TdmlGlobals::*table, const QString& keyField,
                        const std::function<void(const DataModuleFixture&)>& seed)
        : m_table(table), m_keyField(keyField)
    {
        seed(data);
        data.dm->SetDatabaseActive(true);
        editor = std::make_unique<Editor>(nullptr);
    }

    // Adds a record (empty `key`) or edits the one with that key, playing `whileShown` in the dialog.
    bool execute(const QString& key, const std::function<void(Editor&)>& whileShown)
    {
        if (!key.isEmpty() && !(data.dm.get()->*m_table)->Locate(m_keyField, key))
            qFatal("no record %s", qPrintable(key));
        dialogs.modalScripts.enqueue([this, whileShown](TForm&) { whileShown(*editor); });
        editor->SetEditMode(!key.isEmpty());
        return editor->Execute();
    }

    ScriptedDialogs dialogs;
    DataModuleFixture data;
    std::unique_ptr<Editor> editor;

private:
    TTable* TdmlGlobals::*m_table;
    QString m_keyField;
};
