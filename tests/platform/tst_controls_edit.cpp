/*
 * Checks a data-bound line edit and its labelled wrapper against a sample table of gadget records,
 * using QtTest. Three free helpers are checked through data tables with no widgets: fitting a
 * stored value to an edit mask, filtering what a change adds, and translating an edit mask into a
 * Qt input mask. The other tests build a Form of three edits bound to the table's data source and
 * drive them with simulated keys, clicks and focus moves. Many tests put the table into edit
 * state, act on the edits, then Post and read the stored record back to see what the edit wrote.
 */
#include "platform/ui/DBEdit.h"
#include "support/SampleTable.h"
#include "support/ScriptedDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

// Registers the input mode enum with Qt's meta-type system so it can be a QTest data column and be
// read back with QFETCH.
Q_DECLARE_METATYPE(TDBEdit::InputMode)

namespace
{

// A shown and active window holding edits bound to the gadget table, the way an editor holds them.
struct Form
{
    // Creates the three edits as children of the window, so the window deletes them. Each is bound
    // to the sample's data source after its field is named. Maker gets a limit of 20 so tests can
    // show a longer stored value surviving that limit.
    explicit Form(SampleTable& sample)
    {
        // Owned by the window; tests that add a labelled edit later reach it again through
        // window.layout().
        auto* layout = new QVBoxLayout(&window);
        // Loops over the addresses of the member pointers so each new edit is stored straight into
        // name, maker and qty.
        for (TDBEdit** edit : {&name, &maker, &qty})
        {
            *edit = new TDBEdit(&window);
            layout->addWidget(*edit);
        }
        name->setDataField(QStringLiteral("Name"));
        maker->setDataField(QStringLiteral("Maker"));
        maker->setMaxLength(20);
        qty->setDataField(QStringLiteral("Qty"));
        for (TDBEdit* edit : {name, maker, qty})
            edit->setDataSource(&sample.source());
    }

    // Shows the window and waits until it is active, returning false on timeout; tests that need
    // real focus or key events call this and QVERIFY the result.
    bool activate()
    {
        window.show();
        window.activateWindow();
        return QTest::qWaitForWindowActive(&window);
    }

    QWidget window;
    // Non-owning pointers into the window's children, valid while the window lives.
    TDBEdit* name = nullptr;
    TDBEdit* maker = nullptr;
    TDBEdit* qty = nullptr;
};

} // namespace

// init and cleanup wrap each test function, and each data row of a _data table, with its own
// SampleTable.
class TestControlsEdit : public QObject
{
    Q_OBJECT

private slots:
    // A stored value is fitted to a mask whose optional places come first, section by section; what does not
    // fit the mask goes to the edit as it is.
    void storedValuesFitTheirMask_data()
    {
        QTest::addColumn<QString>("mask");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("fitted");
        // Hours have two optional places then one required, minutes two required, seconds two
        // optional; the last row shows that without the leading ! the value is left as stored.
        const QString time = QStringLiteral("!990:00:99;1;_");
        // '01' fills two of the three hour places, so one blank goes in front: _01:30:00.
        QTest::newRow("two-digit hours") << time << "01:30:00"
                                         << "_01:30:00";
        QTest::newRow("three-digit hours") << time << "101:30:00"
                                           << "101:30:00";
        // Each short section is padded on its left to its width: '1' gets two blanks, '5' one, and
        // the empty seconds two.
        QTest::newRow("short sections") << time << "1:5:"
                                        << "__1:_5:__";
        // Stored spaces count as empty places and show as the mask's blank character.
        QTest::newRow("stored blanks") << time << "  1:30:00"
                                       << "__1:30:00";
        QTest::newRow("empty") << time << ""
                               << "";
        // A value without the mask's separators is handed on unchanged.
        QTest::newRow("no separators") << time << "0130"
                                       << "0130";
        // Four hour digits overflow the three places, so nothing is padded.
        QTest::newRow("hours too wide") << time << "1234:00:00"
                                        << "1234:00:00";
        // The blank character comes from the mask's last section, here *.
        QTest::newRow("other blank") << "!990:00:99;1;*"
                                     << "1:30:00"
                                     << "**1:30:00";
        QTest::newRow("no leading optional places") << "990:00:99;1;_"
                                                    << "01:30:00"
                                                    << "01:30:00";
    }
    void storedValuesFitTheirMask()
    {
        QFETCH(QString, mask);
        QFETCH(QString, value);
        QFETCH(QString, fitted);
        QCOMPARE(FitToEditMask(mask, value), fitted);
    }

    // Runs before each test function and each of its data rows, so every case starts from the
    // sample's initial records with nothing pending.
    void init() { m_sample = std::make_unique<SampleTable>(); }
    // Destroys the table after each case, before the next init builds a new one.
    void cleanup() { m_sample.reset(); }

    // Columns are the text before and after a change, the caret after it, the mode, the limit (0
    // is none), and the expected text and caret.
    void filterKeepsOnlyWhatTypingMayAdd_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<TDBEdit::InputMode>("mode");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<int>("keptCursor");

        // Only the characters inserted just before the caret are treated as typed; the rest of the
        // text is left as it was.
        QTest::newRow("upper case: only the typed letter")
            << "ab"
            << "abc" << 3 << TDBEdit::imUpperCase << 0 << "abC" << 3;
        // From 'aa' to 'aaa' the new letter could be any of the three; caret 1 places it at index
        // 0, so only that one is raised: Aaa.
        QTest::newRow("upper case: typed into a run of equal letters")
            << "aa"
            << "aaa" << 1 << TDBEdit::imUpperCase << 0 << "Aaa" << 1;
        QTest::newRow("upper case: pasted text") << ""
                                                 << "x-1y" << 4 << TDBEdit::imUpperCase << 0 << "X-1Y" << 4;
        // A refused character is removed and the caret moves back over it: 12a with caret 3 gives
        // 12 with caret 2.
        QTest::newRow("digits: letter refused") << "12"
                                                << "12a" << 3 << TDBEdit::imDigits << 0 << "12" << 2;
        // The sign typed at index 0 is dropped and the caret returns to 0.
        QTest::newRow("digits: sign refused") << "12"
                                              << "-12" << 1 << TDBEdit::imDigits << 0 << "12" << 0;
        QTest::newRow("digits: paste keeps digits") << ""
                                                    << "a1b2 3" << 6 << TDBEdit::imDigits << 0 << "123" << 3;
        // Only the inserted 3 is checked; the dash already present stays.
        QTest::newRow("digits: loaded non-digits stay")
            << "1-2"
            << "1-23" << 4 << TDBEdit::imDigits << 0 << "1-23" << 4;
        QTest::newRow("letters and digits: punctuation refused")
            << "AB"
            << "AB-" << 3 << TDBEdit::imAlphaNumeric << 0 << "AB" << 2;
        QTest::newRow("letters and digits: case kept")
            << "AB"
            << "ABc1" << 4 << TDBEdit::imAlphaNumeric << 0 << "ABc1" << 4;
        // The two accented letters around t are refused, leaving only t with the caret after it.
        QTest::newRow("letters and digits: accented letter refused")
            << "" << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << 3 << TDBEdit::imAlphaNumeric << 0 << "t" << 1;
        QTest::newRow("normal: anything") << ""
                                          << "a-B 1" << 5 << TDBEdit::imNormal << 0 << "a-B 1" << 5;
        QTest::newRow("limit cuts a paste") << ""
                                            << "abcdef" << 6 << TDBEdit::imNormal << 4 << "abcd" << 4;
        // At the limit a new key is refused outright: abcXd with caret 4 returns to abcd, caret 3.
        QTest::newRow("limit refuses the next key") << "abcd"
                                                    << "abcXd" << 4 << TDBEdit::imNormal << 4 << "abcd" << 3;
        // From ab, the pasted cdef has room for two characters under a limit of 4, so it is cut to
        // cd, raised to CD, and the caret lands at 4.
        QTest::newRow("limit with upper case") << "ab"
                                               << "abcdef" << 6 << TDBEdit::imUpperCase << 4 << "abCD" << 4;
        // A loaded value of 30 over a limit of 20 is not cut, but it may not grow: one more x is
        // refused and the caret goes back to 30.
        QTest::newRow("longer than the limit: no growth")
            << QString(30, 'x') << QString(31, 'x') << 31 << TDBEdit::imNormal << 20 << QString(30, 'x')
            << 30;
        QTest::newRow("longer than the limit: may shrink")
            << QString(30, 'x') << QString(29, 'x') << 29 << TDBEdit::imNormal << 20 << QString(29, 'x')
            << 29;
        // Replacing a selection so the text goes from 30 to 26 characters is allowed because the
        // result is shorter than before, though still over 20.
        QTest::newRow("longer than the limit: selection replaced")
            << QString(30, 'x') << QString(25, 'x') + "y" << 26 << TDBEdit::imNormal << 20
            << QString(25, 'x') + "y" << 26;
        // One code point above U+FFFF, held in a QString as two UTF-16 units.
        const QString smile = QString::fromUcs4(U"\U0001F600");
        // The limit counts characters, not units: abc plus this one fills a limit of 4, so d is
        // refused; the caret is 5 because the code point takes two units.
        QTest::newRow("a character outside the basic plane counts once")
            << "abc"
            << "abc" + smile + "d" << 6 << TDBEdit::imNormal << 4 << "abc" + smile << 5;
        // A limit of 0 means no limit, even at 301 characters.
        QTest::newRow("no limit") << QString(300, 'x') << QString(301, 'x') << 301 << TDBEdit::imNormal << 0
                                  << QString(301, 'x') << 301;
        // Characters a single-line value must not hold: they cut it short for SQL, ring, or show it other
        // than it is stored. A loaded value keeps them; only what is typed or pasted loses them.
        QTest::newRow("NUL, ESC and BEL pasted")
            << "" << QString("a") + QChar(0) + "b\x1b" + "c\x07" << 6 << TDBEdit::imNormal << 0 << "abc" << 3;
        // The right-to-left override is dropped in upper-case mode as well, and the caret goes
        // back to 2.
        QTest::newRow("a right-to-left override typed into a key")
            << "A1" << QString("A1") + QChar(0x202E) << 3 << TDBEdit::imUpperCase << 0 << "A1" << 2;
        // Only x and y survive; the four bidirectional marks around them are removed.
        QTest::newRow("embeddings and isolates pasted")
            << "" << QString(QChar(0x202A)) + "x" + QChar(0x2066) + "y" + QChar(0x2069) + QChar(0x202C) << 6
            << TDBEdit::imNormal << 0 << "xy" << 2;
        // CR, LF and tab are removed without putting a space in their place, so the words run
        // together: 13 characters, caret 13.
        QTest::newRow("line breaks and a tab pasted")
            << ""
            << "Marrow\r\nGate\tLtd\n"
            << 16 << TDBEdit::imNormal << 0 << "MarrowGateLtd" << 13;
        // The line separator U+2028 goes the same way as DEL.
        QTest::newRow("a line separator and DEL pasted")
            << "" << QString("a") + QChar(0x2028) + "b\x7f" << 4 << TDBEdit::imNormal << 0 << "ab" << 2;
        QTest::newRow("letters of other scripts stay")
            << "" << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3") << 6 << TDBEdit::imNormal
            << 0 << QString::fromUtf8("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D \xD8\xB3") << 6;
        // When everything added is refused, the text is as before and the caret goes back to where
        // it was: 2.
        QTest::newRow("only a control character: nothing added")
            << "ab"
            << "ab\x1b" << 3 << TDBEdit::imNormal << 0 << "ab" << 2;
        // The BEL already in the before text is kept; only the typed c is checked.
        QTest::newRow("a loaded control character stays") << "a\x07"
                                                             "b"
                                                          << "a\x07"
                                                             "bc"
                                                          << 4 << TDBEdit::imNormal << 0
                                                          << "a\x07"
                                                             "bc"
                                                          << 4;
    }
    // Checks the filter on its own, with no widget involved.
    void filterKeepsOnlyWhatTypingMayAdd()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(TDBEdit::InputMode, mode);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        QFETCH(int, keptCursor);
        const TTypedText result = FilterTypedText(before, after, cursor, mode, limit);
        QCOMPARE(result.text, kept);
        QCOMPARE(result.cursor, keptCursor);
    }

    // The same modes as the filter rows, but through real key events on a bound edit.
    void typingFollowsTheInputMode_data()
    {
        QTest::addColumn<TDBEdit::InputMode>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("upper case") << TDBEdit::imUpperCase << "ab1-c"
                                    << "AB1-C";
        QTest::newRow("digits only") << TDBEdit::imDigits << "a1b2-3."
                                     << "123";
        QTest::newRow("letters and digits") << TDBEdit::imAlphaNumeric << "a-b_1 2Z"
                                            << "ab12Z";
        QTest::newRow("normal") << TDBEdit::imNormal << "aB-1"
                                << "aB-1";
    }
    void typingFollowsTheInputMode()
    {
        QFETCH(TDBEdit::InputMode, mode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        // Edit state lets the typed text be posted to the record below.
        m_sample->table().Edit();
        Form form(*m_sample);
        form.name->setInputMode(mode);
        // Cleared before the spy exists, so clearing adds nothing to the count and the shown text
        // is only what was typed.
        form.name->clear();
        QSignalSpy changes(form.name, &TDBEdit::Change);
        QTest::keyClicks(form.name, typed);
        // Refused keys leave no trace: a1b2-3. in digits mode shows 123.
        QCOMPARE(form.name->text(), shown);
        // Refused keys change nothing, so they report no change either.
        QCOMPARE(changes.count(), shown.size());
        m_sample->table().Post();
        // Nothing else writes the field between typing and Post, so the stored value shows what
        // the edit wrote.
        QCOMPARE(m_sample->stored("G1", "Name").toString(), shown);
    }

    // Maker's stored value is longer than its limit of 20; loading must not cut it, and a Post
    // after changing only Name must leave Maker's stored value as it was.
    void loadedLongValueIsShownWholeAndSurvivesAPostOfAnotherField()
    {
        m_sample->go("G1");
        m_sample->table().Edit();
        Form form(*m_sample);
        QCOMPARE(form.maker->text(), SampleTable::longMaker());
        // Loading alone leaves the link unmodified.
        QVERIFY(!form.maker->dataLink()->Modified());
        form.name->setText(QStringLiteral("Jug"));
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), SampleTable::longMaker());
        QCOMPARE(m_sample->stored("G1", "Name").toString(), QString("Jug"));
    }

    // A value wider than its edit shows its beginning, whichever record it comes from; the user's own
    // editing keeps the caret where it is.
    void loadedValueShowsItsBeginning_data()
    {
        QTest::addColumn<QStringList>("records"); // shown in turn
        QTest::addColumn<bool>("erase");          // the user erases the last character of the last one
        QTest::addColumn<int>("cursor");

        // The value arrives as the form binds to G1.
        QTest::newRow("first record") << QStringList{"G1"} << false << 0;
        // G2 first, then back to G1, so the value arrives through a record move rather than at
        // binding.
        QTest::newRow("moved to it") << QStringList{"G2", "G1"} << false << 0;
        // End then Backspace leaves the caret after the last remaining character, at the value's
        // length minus one.
        QTest::newRow("erased at the end")
            << QStringList{"G1"} << true << int(SampleTable::longMaker().size()) - 1;
    }

    void loadedValueShowsItsBeginning()
    {
        QFETCH(QStringList, records);
        QFETCH(bool, erase);
        QFETCH(int, cursor);

        m_sample->go(records.first());
        Form form(*m_sample);
        // 60 pixels is narrower than the long maker value, so which part shows depends on the
        // caret.
        form.maker->setFixedWidth(60);
        QVERIFY(form.activate());
        // Each go moves the current record; the first repeats the record already positioned before
        // the form was built.
        for (const QString& record : records)
            m_sample->go(record);
        QCOMPARE(form.maker->text(), SampleTable::longMaker());
        if (erase)
        {
            m_sample->table().Edit();
            form.maker->setFocus();
            QTest::keyClick(form.maker, Qt::Key_End);
            QTest::keyClick(form.maker, Qt::Key_Backspace);
        }
        // A caret at 0 means the beginning of the value is what shows.
        QCOMPARE(form.maker->cursorPosition(), cursor);
    }

    // The limit used is the smaller of the edit's own maximum and the field's size, with 0 meaning
    // the field's size alone.
    void typingStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("kept");
        QTest::newRow("the field's size") << "Name" << 0 << 20;
        QTest::newRow("a shorter limit over a wider field") << "Maker" << 20 << 20;
        QTest::newRow("a limit of its own") << "Name" << 5 << 5;
        // Name's size of 20 wins over an own limit of 30.
        QTest::newRow("a wider limit than the field: the field's size") << "Name" << 30 << 20;
        // A whole-number field keeps 11 of the 25 typed digits.
        QTest::newRow("a whole-number field: the longest whole number") << "Qty" << 0 << 11;
    }
    void typingStopsAtTheLimit()
    {
        QFETCH(QString, field);
        QFETCH(int, maxLength);
        QFETCH(int, kept);
        m_sample->table().Edit();
        Form form(*m_sample);
        // Declared after form, so it is destroyed first and leaves the window's children before
        // the window deletes them.
        TDBEdit edit(&form.window);
        edit.setDataField(field);
        edit.setMaxLength(maxLength);
        edit.setDataSource(&m_sample->source());
        // Empties any loaded value so the count of kept 7s is only what typing added.
        edit.setText(QString());
        // 25 digits is more than any limit in the table.
        QTest::keyClicks(&edit, QString(25, '7'));
        QCOMPARE(edit.text(), QString(kept, '7'));
    }

    // The limit stops a value loaded longer than it from growing, but not from shrinking.
    void typingIntoALongLoadedValueMayShortenItButNotLengthenIt()
    {
        m_sample->go("G1");
        m_sample->table().Edit();
        Form form(*m_sample);
        // Caret after the thirtieth character; the key A is refused because the text is already
        // over 20.
        form.maker->setCursorPosition(30);
        QTest::keyClick(form.maker, Qt::Key_A);
        QCOMPARE(form.maker->text(), SampleTable::longMaker());
        // Backspace removes the character before the caret; shortening is allowed though the
        // result is still over 20.
        QTest::keyClick(form.maker, Qt::Key_Backspace);
        QCOMPARE(form.maker->text(), SampleTable::longMaker().left(29));
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), SampleTable::longMaker().left(29));
    }

    // The limit applies to typing only: setText with 25 characters on a limit of 20 keeps all 25
    // and posts them.
    void programmaticTextIsNeverCutByTheLimit()
    {
        m_sample->table().Edit();
        Form form(*m_sample);
        const QString picked = QStringLiteral("A-maker-name-of-25-chars!");
        form.maker->setText(picked);
        QCOMPARE(form.maker->text(), picked);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), picked);
    }

    // Record moves, field writes through the dataset and Cancel all reach the edit as loads; none
    // of them counts as a user change.
    void loadingNeitherMarksModifiedNorFiresChange()
    {
        Form form(*m_sample);
        QSignalSpy changes(form.name, &TDBEdit::Change);
        m_sample->go("G2");
        QCOMPARE(form.name->text(), QString("Toaster"));
        m_sample->table().Edit();
        // Writing the field directly shows in the edit at once.
        m_sample->table().FieldByName("Name")->SetAsString("Mixer");
        QCOMPARE(form.name->text(), QString("Mixer"));
        // Cancel brings back the stored Toaster.
        m_sample->table().Cancel();
        QCOMPARE(form.name->text(), QString("Toaster"));
        QCOMPARE(changes.count(), 0);
        QVERIFY(!form.name->dataLink()->Modified());
    }

    // In the how column, type appends a key, set gives other text, and same gives the text already
    // shown.
    void changesByUserAndProgramFireChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("changes");
        QTest::addColumn<QString>("stored");
        QTest::newRow("typed") << "type" << 1 << "Kettlex";
        QTest::newRow("set by the program") << "set" << 1 << "Urn";
        // Setting the text already loaded fires nothing and leaves the link unmodified, so Kettle
        // stays.
        QTest::newRow("equal text set") << "same" << 0 << "Kettle";
    }
    void changesByUserAndProgramFireChange()
    {
        QFETCH(QString, how);
        QFETCH(int, changes);
        QFETCH(QString, stored);
        m_sample->table().Edit();
        Form form(*m_sample);
        QSignalSpy spy(form.name, &TDBEdit::Change);
        if (how == "type")
        {
            // Caret to the end without selecting, so X is appended to Kettle rather than replacing
            // it.
            form.name->end(false);
            QTest::keyClick(form.name, Qt::Key_X);
        }
        else
            form.name->setText(how == "set" ? "Urn" : "Kettle");
        QCOMPARE(spy.count(), changes);
        // Modified follows Change: true exactly when a change was reported.
        QCOMPARE(form.name->dataLink()->Modified(), changes > 0);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Name").toString(), stored);
    }

    // Typed text stays in the edit until focus leaves; leaving writes it to the field and clears
    // Modified.
    void leavingTheControlWritesItsChange()
    {
        m_sample->table().Edit();
        Form form(*m_sample);
        QVERIFY(form.activate());
        form.name->setFocus(Qt::TabFocusReason);
        form.name->end(false);
        QTest::keyClicks(form.name, "s");
        TField* field = m_sample->table().FieldByName("Name");
        // Still Kettle: typing alone has not reached the field.
        QCOMPARE(field->AsString(), QString("Kettle"));
        // Moving focus to another edit of the same form is the exit that writes.
        form.maker->setFocus(Qt::TabFocusReason);
        QCOMPARE(field->AsString(), QString("Kettles"));
        QVERIFY(!form.name->dataLink()->Modified());
    }

    // A value the field rejects on exit is reported in an error dialog; the edit stays modified
    // and the field keeps 7.
    void aFailedWriteOnLeavingIsShownAndKept()
    {
        // Its texts() and shown list are read below to see which dialog appeared.
        ScriptedDialogs dialogs;
        m_sample->table().Edit();
        Form form(*m_sample);
        QVERIFY(form.activate());
        form.qty->setFocus(Qt::TabFocusReason);
        // A non-number; the write is attempted only when focus leaves qty.
        form.qty->setText(QStringLiteral("12x"));
        form.name->setFocus(Qt::TabFocusReason);
        // The message is compared word for word.
        QCOMPARE(dialogs.texts(), QStringList{"'12x' is not a valid integer value"});
        QCOMPARE(dialogs.shown[0].type, mtError);
        QVERIFY(form.qty->dataLink()->Modified());
        QCOMPARE(m_sample->table().FieldByName("Qty")->AsInteger(), 7);
    }

    // Text given to the integer field Qty is trimmed before conversion, and empty text stores a
    // null rather than 0.
    void numberFieldsTakeTheTypedNumber_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("number") << "42" << QVariant(42);
        QTest::newRow("blanks around it") << " 42 " << QVariant(42);
        QTest::newRow("empty is no value") << "" << QVariant();
    }
    void numberFieldsTakeTheTypedNumber()
    {
        QFETCH(QString, typed);
        QFETCH(QVariant, stored);
        m_sample->table().Edit();
        Form form(*m_sample);
        QCOMPARE(form.qty->text(), QString("7"));
        form.qty->setText(typed);
        m_sample->table().Post();
        const QVariant value = m_sample->stored("G1", "Qty");
        // Null-ness is compared first, since toInt of a null QVariant gives 0 and would hide a
        // wrongly stored 0.
        QCOMPARE(value.isNull(), stored.isNull());
        if (!stored.isNull())
            QCOMPARE(value.toInt(), stored.toInt());
    }

    // Without Edit the dataset stays in browse; UpdateData then writes nothing and the edit keeps
    // its change pending as Modified.
    void changesWaitWhileTheDatasetIsNotEditing()
    {
        Form form(*m_sample);
        form.name->setText(QStringLiteral("Urn"));
        m_sample->source().UpdateData();
        QCOMPARE(m_sample->table().State(), TDataSetState::dsBrowse);
        QCOMPARE(m_sample->stored("G1", "Name").toString(), QString("Kettle"));
        QVERIFY(form.name->dataLink()->Modified());
    }

    // A read-only edit switches its Base palette colour to ReadOnlyBackground and back to the
    // colour it had before.
    void readOnlyShowsGrey()
    {
        Form form(*m_sample);
        const QColor normal = form.name->palette().color(QPalette::Base);
        // Guards the test: if both colours were equal, the checks below would prove nothing.
        QVERIFY(normal != ReadOnlyBackground());
        form.name->setReadOnly(true);
        QCOMPARE(form.name->palette().color(QPalette::Base), ReadOnlyBackground());
        // Keys are ignored while read-only, so Kettle is unchanged.
        QTest::keyClicks(form.name, "zz");
        QCOMPARE(form.name->text(), QString("Kettle"));
        form.name->setReadOnly(false);
        QCOMPARE(form.name->palette().color(QPalette::Base), normal);
    }

    // setProperty returns true only for a declared property, so the wrapper must declare readOnly
    // and pass it on to its inner edit.
    void readOnlyThroughThePropertyShowsGreyToo()
    {
        TDBLabeledEdit edit;
        QVERIFY(edit.setProperty("readOnly", true));
        QVERIFY(edit.edit()->isReadOnly());
        QCOMPARE(edit.edit()->palette().color(QPalette::Base), ReadOnlyBackground());
    }

    // The ellipsis button appears only with a non-zero width, sits over the edit's right end and
    // never takes focus; clicking it neither moves focus nor fires Exit.
    void ellipsisButtonTakesNoFocusAndClicks()
    {
        Form form(*m_sample);
        auto* owner = new TDBLabeledEdit(&form.window);
        form.window.layout()->addWidget(owner);
        // Hidden before any width is set.
        QVERIFY(!owner->button()->isVisibleTo(&form.window));
        owner->setButtonWidth(16);
        QVERIFY(form.activate());
        QVERIFY(owner->button()->isVisible());
        QCOMPARE(owner->button()->text(), QString("..."));
        QCOMPARE(owner->button()->width(), 16);
        QCOMPARE(owner->button()->focusPolicy(), Qt::NoFocus);
        // Over the edit's right end.
        const QRect edit = owner->edit()->geometry();
        QVERIFY(edit.contains(owner->button()->geometry()));
        // Its right edge lies within the last 16 pixels of the edit.
        QVERIFY(owner->button()->geometry().right() > edit.right() - 16);

        // Focus is on maker, so the click must not pull focus over to the labelled edit.
        form.maker->setFocus(Qt::TabFocusReason);
        QSignalSpy clicks(owner, &TDBLabeledEdit::ClickBtn);
        QSignalSpy exits(form.maker, &TDBEdit::Exit);
        QTest::mouseClick(owner->button(), Qt::LeftButton);
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(QApplication::focusWidget(), form.maker);
        QCOMPARE(exits.count(), 0);

        // Focus given to the wrapper lands on its inner edit, and the click keeps it there.
        owner->setFocus(Qt::TabFocusReason);
        QTest::mouseClick(owner->button(), Qt::LeftButton);
        QCOMPARE(clicks.count(), 2);
        QCOMPARE(QApplication::focusWidget(), owner->edit());

        // A width of 0 hides the button again.
        owner->setButtonWidth(0);
        QVERIFY(!owner->button()->isVisible());
    }

    // Enter and Exit fire for focus moves between edits of the form, not for the window losing and
    // regaining activation.
    void enterAndExitFollowFocusInsideTheForm()
    {
        Form form(*m_sample);
        QSignalSpy nameEnter(form.name, &TDBEdit::Enter);
        QSignalSpy nameExit(form.name, &TDBEdit::Exit);
        QSignalSpy makerEnter(form.maker, &TDBEdit::Enter);
        QSignalSpy makerExit(form.maker, &TDBEdit::Exit);
        QVERIFY(form.activate());
        // Activation gives focus to the first edit, which counts as an entry.
        QCOMPARE(QApplication::focusWidget(), form.name);
        QCOMPARE(nameEnter.count(), 1);
        form.maker->setFocus(Qt::TabFocusReason);
        QCOMPARE(nameExit.count(), 1);
        QCOMPARE(makerEnter.count(), 1);
        form.name->setFocus(Qt::MouseFocusReason);
        QCOMPARE(makerExit.count(), 1);
        QCOMPARE(nameEnter.count(), 2);

        // Another window taking the activation and giving it back is no move inside the form.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(form.activate());
        // Focus comes back to name, yet neither count moves.
        QCOMPARE(QApplication::focusWidget(), form.name);
        QCOMPARE(nameEnter.count(), 2);
        QCOMPARE(nameExit.count(), 1);
    }

    // Focus set while the window is not yet shown is reported as an Enter once the window becomes
    // active.
    void focusGivenBeforeTheFormIsActiveIsAnEntry()
    {
        Form form(*m_sample);
        QSignalSpy makerEnter(form.maker, &TDBEdit::Enter);
        form.maker->setFocus();
        QVERIFY(form.activate());
        QCOMPARE(makerEnter.count(), 1);

        // Shown again after closing: focus there is a fresh entry.
        form.window.hide();
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        QVERIFY(form.activate());
        // Hiding and showing again makes this activation a second entry, unlike a plain switch
        // between active windows.
        QCOMPARE(makerEnter.count(), 2);
    }

    // Caption, buddy, placeholder, input mode, limit and binding set on the wrapper reach its
    // inner edit or label, and the wrapper reports Change and ClickBtn.
    void labelledEditCarriesItsCaptionAndForwards()
    {
        m_sample->table().Edit();
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* edit = new TDBLabeledEdit(&window);
        layout->addWidget(edit);
        edit->setLabelCaption(QStringLiteral("Worker #"));
        edit->setLabelPosition(TDBLabeledEdit::lpAbove);
        edit->setPlaceholderText(QStringLiteral("Enter Unique #"));
        edit->setInputMode(TDBEdit::imUpperCase);
        edit->setMaxLength(20);
        edit->setDataField(QStringLiteral("Name"));
        edit->setDataSource(&m_sample->source());
        QCOMPARE(edit->label()->text(), QString("Worker #"));
        // With the inner edit as buddy, the caption's mnemonic moves focus to the edit.
        QCOMPARE(edit->label()->buddy(), edit->edit());
        QCOMPARE(edit->edit()->placeholderText(), QString("Enter Unique #"));
        QCOMPARE(edit->text(), QString("Kettle"));
        QSignalSpy changes(edit, &TDBLabeledEdit::Change);
        QSignalSpy clicks(edit, &TDBLabeledEdit::ClickBtn);
        // Clears Kettle so upper-case mode shows on new text only: w7 becomes W7.
        edit->edit()->clear();
        QTest::keyClicks(edit->edit(), "w7");
        QCOMPARE(edit->text(), QString("W7"));
        // Only checks that some change was reported, not how many.
        QVERIFY(changes.count() > 0);
        edit->setButtonWidth(16);
        // Clicks the button in code; the wrapper reports it as one ClickBtn.
        edit->button()->click();
        QCOMPARE(clicks.count(), 1);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Name").toString(), QString("W7"));
    }

    // The user clicks into a labelled edit to type there; a click on its caption moves no focus.
    void clickFocusesTheEditNotTheCaption_data()
    {
        QTest::addColumn<QString>("target"); // "edit" or "caption"
        QTest::addColumn<int>("buttonWidth");
        QTest::addColumn<bool>("focused"); // the labelled edit's edit has the focus afterwards
        QTest::addColumn<QString>("typed");

        QTest::newRow("edit") << "edit" << 0 << true << "abc";
        QTest::newRow("edit with a button") << "edit" << 16 << true << "abc";
        // A click on the caption leaves focus on maker, so abc goes there and the labelled edit
        // stays empty.
        QTest::newRow("caption") << "caption" << 0 << false << "";
    }

    void clickFocusesTheEditNotTheCaption()
    {
        QFETCH(QString, target);
        QFETCH(int, buttonWidth);
        QFETCH(bool, focused);
        QFETCH(QString, typed);

        Form form(*m_sample);
        auto* labelled = new TDBLabeledEdit(&form.window);
        labelled->setLabelCaption(QStringLiteral("Order #"));
        // Width 16 puts the button over the edit's right end; the click below lands near the left.
        labelled->setButtonWidth(buttonWidth);
        form.window.layout()->addWidget(labelled);
        QVERIFY(form.activate());
        // Starts with focus on maker so a move to the labelled edit can be seen.
        form.maker->setFocus(Qt::TabFocusReason);

        QWidget* clicked =
            target == QLatin1String("edit") ? static_cast<QWidget*>(labelled->edit()) : labelled->label();
        // x = 4 at half height: inside the left end of the clicked widget, away from the button.
        QTest::mouseClick(clicked, Qt::LeftButton, {}, QPoint(4, clicked->height() / 2));
        QCOMPARE(QApplication::focusWidget(), focused ? static_cast<QWidget*>(labelled->edit()) : form.maker);
        // Types into whatever has focus; the labelled edit is unbound, so its text is only what is
        // typed into it here.
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("abc"));
        QCOMPARE(labelled->text(), typed);
    }

    // A form file sets its tab order on the labelled edits themselves, one pair after the other.
    void tabOrderMovesLabelledEditsWhole_data()
    {
        QTest::addColumn<QList<int>>("order"); // indexes of the edits in the order they are made

        QTest::newRow("as made") << QList<int>{0, 1, 2, 3};
        QTest::newRow("first made last") << QList<int>{1, 2, 3, 0};
        QTest::newRow("last made first") << QList<int>{3, 0, 1, 2};
        QTest::newRow("reversed") << QList<int>{3, 2, 1, 0};
    }

    // Sets the tab order on the wrappers, then walks the focus chain from the first wrapper's
    // inner edit, noting each inner edit it meets, until it comes back round to the start.
    void tabOrderMovesLabelledEditsWhole()
    {
        QFETCH(QList<int>, order);

        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        QList<TDBLabeledEdit*> edits;
        for (int i = 0; i < order.size(); ++i)
        {
            edits << new TDBLabeledEdit(&window);
            // Each wrapper gets a button, so the chain holds more widgets than the edits.
            edits.last()->setButtonWidth(16);
            layout->addWidget(edits.last());
        }
        // Chains consecutive pairs: with order 1,2,3,0 that is 1 before 2, 2 before 3, then 3
        // before 0.
        for (int i = 1; i < order.size(); ++i)
            QWidget::setTabOrder(edits[order[i - 1]], edits[order[i]]);

        QList<int> visited;
        QWidget* w = edits[order.first()]->edit();
        do
        {
            // A widget is recorded only if it is one of the inner edits; labels, buttons and
            // wrappers in the chain are passed over.
            for (int i = 0; i < edits.size(); ++i)
            {
                if (w == edits[i]->edit())
                    visited << i;
            }
            w = w->nextInFocusChain();
        } while (w != edits[order.first()]->edit());
        // Equal lists mean the inner edits follow the wrappers' order, each exactly once.
        QCOMPARE(visited, order);
    }

    // In these rows 0 and 9 swap meaning, L and l become A and a, C and c become X and x, a and A
    // become n and N. The source mask's middle section is dropped and its last becomes the blank,
    // _ when none is given.
    void editMaskTranslates_data()
    {
        QTest::addColumn<QString>("editMask");
        QTest::addColumn<QString>("inputMask");
        // The ! is dropped, the required and optional digit places swap letters, and the blank
        // stays _.
        QTest::newRow("bill time") << "!990:00:99;1;_"
                                   << "009:99:00;_";
        QTest::newRow("letters and case") << ">LL<ll;0;*"
                                          << ">AA<aa;*";
        // <> turns case off, written ! in a Qt input mask.
        QTest::newRow("case off") << "<>aA"
                                  << "!nN;_";
        QTest::newRow("any characters") << "Cc"
                                        << "Xx;_";
        // Escaped literals stay escaped.
        QTest::newRow("literal escaped") << "\\0\\A00"
                                         << "\\0\\A99;_";
        // H and D are mask letters in Qt, so as literals they need a backslash.
        QTest::newRow("Qt mask letters are literals") << "(000) HD"
                                                      << "(999) \\H\\D;_";
        // _ in the source mask is a literal blank and becomes a space.
        QTest::newRow("blank in the mask") << "00_00"
                                           << "99 99;_";
        // An empty mask gives an empty input mask, with no blank section added.
        QTest::newRow("no mask") << ""
                                 << "";
    }
    void editMaskTranslates()
    {
        QFETCH(QString, editMask);
        QFETCH(QString, inputMask);
        QCOMPARE(TranslateEditMask(editMask), inputMask);
    }

    // A time stored as 1:30:00 shows unchanged under the mask and is not marked modified; typing
    // from the start then fills every place.
    void maskedEditShowsAndWritesTheTime()
    {
        m_sample->table().Edit();
        // Set before the form binds, while the table is in edit state.
        m_sample->table().FieldByName("Status")->SetAsString("1:30:00");
        Form form(*m_sample);
        TDBEdit edit(&form.window);
        edit.setEditMask(QStringLiteral("!990:00:99;1;_"));
        edit.setDataField(QStringLiteral("Status"));
        edit.setDataSource(&m_sample->source());
        QCOMPARE(edit.text(), QString("1:30:00"));
        QVERIFY(!edit.dataLink()->Modified());
        // Caret to the first place without selecting, so the keys fill the places from there.
        edit.home(false);
        QTest::keyClicks(&edit, "0124559");
        // Seven digits fill three hour, two minute and two second places: 012, 45 and 59.
        QCOMPARE(edit.text(), QString("012:45:59"));
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Status").toString(), QString("012:45:59"));
    }

private:
    // Replaced by init and released by cleanup around every case.
    std::unique_ptr<SampleTable> m_sample;
};

// Builds the QApplication the widgets need and runs every slot; the moc include below supplies the
// Q_OBJECT code for the class declared here.
QTEST_MAIN(TestControlsEdit)
#include "tst_controls_edit.moc"
