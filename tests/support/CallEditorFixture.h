#pragma once
// The call editor over a small seeded database: the data module, the editor built before the database
// opens (as at start-up), a status list, a stopped clock and scripted dialogs.
#include "DataModuleFixture.h"
#include "ScriptedDialogs.h"
#include "records/FCallEdtr.h"
#include "core/Interfaces.h"

#include <QDateTime>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>

extern const QString kShippedStatuses;
extern const QString kBuiltInStatuses;
// The moment the fixture's clock stands at.
extern const QDateTime kNow;

class StatusList : public Interfaces::IProgramSettings
{
public:
    UStrings::ListStr statuses;
    UStrings::ListStr GetCallStatuses() override { return statuses; }
    UStrings::ListStr GetCountries() override { return {}; }
};

// Adds one row to `table` with the values bound to the named columns.
void Insert(const DataModuleFixture& data, const QString& table, const QStringList& columns,
            const QVariantList& values);

// Two customers, one item, one worker and two calls: 000001 is busy on C1's item S1 with worker W1;
// 000002 is a billed, completed call of C2 on a serial number no item has. 000001 has the comment
// "Call Created.".
void SeedCalls(const DataModuleFixture& data);

struct CallEditorFixture
{
    explicit CallEditorFixture(std::optional<QString> statuses = kShippedStatuses);
    ~CallEditorFixture();

    // Adds a call (empty `callNr`) or edits the call with that number, playing `whileShown` in the dialog.
    bool execute(const QString& callNr, const std::function<void(TfrmCallEdtr&)>& whileShown);

    QString stored(const QString& sql, const QString& key) const { return data.column(sql, {key}).value(0); }
    QString call(const QString& column, const QString& callNr) const;
    // The call's comment lines in the order they were written.
    QStringList comments(const QString& callNr) const;

    ScriptedDialogs dialogs;
    DataModuleFixture data;
    StatusList settings;
    std::unique_ptr<TfrmCallEdtr> editor;
};

// How the typing of a step reaches its field.
enum class StepTyping
{
    // Straight into the field's edit, which is never entered: the look-ups of the serial number and the
    // customer ID do not run.
    Direct,
    // As the user types: the window active, the field entered as a click enters it, and the look-up of the
    // change let run before the next step.
    AsUser,
};

// Plays steps in the shown call editor:
//   "serial=X", "customer=X", "brand=X", "company=X", "worker=X": X typed over the field's text;
//   "serial!=X" (AsUser only): X typed into the serial number, which is left at once, before any look-up
//   could run;
//   "status=X": the status picked with the arrow keys; "billed": the Billed box clicked;
//   "tab", "enter": the key pressed where the focus is;
//   "ok", "apply", "cancel": the button clicked.
void PlayCallSteps(TfrmCallEdtr& editor, const QStringList& steps, StepTyping typing);
