/*
 * Checks each data-aware control bound alone to one field of SampleTable: what it shows from the
 * record, what a user's change posts, how typing and pasting are limited and filtered, and that a
 * value the user never touched is posted back unchanged. init gives every test a fresh table on
 * its first record. Most tests put the table in edit mode, bind the control through bind(), act on
 * the control, post, and then read stored() to see what actually reached the table's storage for a
 * record code and column.
 */
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "support/SampleTable.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

class TestControlsValues : public QObject
{
    Q_OBJECT

private slots:
    // A fresh table per test keeps one test's posts out of the next.
    void init() { m_sample = std::make_unique<SampleTable>(); }
    void cleanup() { m_sample.reset(); }

    // Memo ------------------------------------------------------------------------------------------

    void memoShowsLinesAndKeepsAnUntouchedValue()
    {
        m_sample->table().Edit();
        TDBMemo memo;
        bind(memo, "Notes");
        // The widget shows LF line breaks, while text() gives them back as CR LF.
        QCOMPARE(memo.toPlainText(), QString("First line\nSecond line"));
        QCOMPARE(memo.text(), QString("First line\r\nSecond line"));
        // Loading the value does not mark the link as modified.
        QVERIFY(!memo.dataLink()->Modified());
        m_sample->table().FieldByName("Name")->SetAsString("Urn");
        m_sample->table().Post();
        // Posting a change to another field writes Notes back exactly as it was.
        QCOMPARE(m_sample->stored("G1", "Notes").toString(), QString("First line\r\nSecond line"));
    }

    void memoWritesTypedLinesWithCrLf()
    {
        m_sample->table().Edit();
        TDBMemo memo;
        bind(memo, "Notes");
        // Change is spied only after binding, so the count covers typing alone.
        QSignalSpy changes(&memo, &TDBMemo::Change);
        memo.moveCursor(QTextCursor::End);
        QTest::keyClick(&memo, Qt::Key_Return);
        QTest::keyClicks(&memo, "Third");
        QVERIFY(changes.count() > 0);
        m_sample->table().Post();
        // The typed Return is stored as CR LF, like the lines already there.
        QCOMPARE(m_sample->stored("G1", "Notes").toString(), QString("First line\r\nSecond line\r\nThird"));
    }

    void memoTypingStopsAtTheLimit_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("kept");
        // Twelve characters against a limit of 10: the last two are refused.
        QTest::newRow("characters") << ""
                                    << "abcdefghijkl"
                                    << "abcdefghij";
        // Nine characters plus a two-character CR LF would make 11, so Return is refused; "x" fits
        // at 10 and "y" is refused.
        QTest::newRow("a line break counts two") << "abcdefghi"
                                                 << "\nxy"
                                                 << "abcdefghix";
        // Seven characters plus CR LF make 9, "x" makes 10, and "y" is refused.
        QTest::newRow("room for a line break") << "abcdefg"
                                               << "\nxy"
                                               << "abcdefg\r\nx";
        // Loaded text already over the limit is kept whole, but nothing more can be typed.
        QTest::newRow("longer loaded text keeps its length") << "abcdefghijklmn"
                                                             << "x"
                                                             << "abcdefghijklmn";
    }
    void memoTypingStopsAtTheLimit()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, kept);
        m_sample->table().Edit();
        m_sample->table().FieldByName("Notes")->SetAsString(start);
        TDBMemo memo;
        // The limit is set before binding and applies to typing, not to the loaded value.
        memo.setMaxLength(10);
        bind(memo, "Notes");
        memo.moveCursor(QTextCursor::End);
        for (QChar c : typed)
        {
            // A line break is sent as the Return key rather than as a typed character.
            if (c == QLatin1Char('\n'))
                QTest::keyClick(&memo, Qt::Key_Return);
            else
                QTest::keyClicks(&memo, QString(c));
        }
        QCOMPARE(memo.text(), kept);
    }

    void memoPasteIsCutToTheRoomLeft()
    {
        m_sample->table().Edit();
        m_sample->table().FieldByName("Notes")->SetAsString("abc");
        TDBMemo memo;
        memo.setMaxLength(8);
        bind(memo, "Notes");
        memo.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(QStringLiteral("d\ne\nfgh"));
        memo.paste();
        // "abc" is 3 characters; "d" makes 4, CR LF 6 and "e" 7. The next CR LF would make 9
        // against a limit of 8, so the paste stops there.
        QCOMPARE(memo.text(), QString("abcd\r\ne"));
    }

    // A memo keeps the line breaks and tabs of what is pasted or typed, never other control characters or
    // bidirectional overrides; a line break still counts two towards the limit.
    void memoTakesLineBreaksAndTabsOnly_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("kept");
        // Rows with a limit of 0 keep everything pasted, so 0 sets no limit.
        QTest::newRow("line breaks and a tab")
            << "one\r\ntwo\tthree\nfour" << 0 << "abcone\r\ntwo\tthree\r\nfour";
        // NUL, ESC and BEL are dropped, and the letters around them join up.
        QTest::newRow("NUL, ESC, BEL") << QString("x") + QChar(0) + "y\x1bz\x07" << 0 << "abcxyz";
        QTest::newRow("an override and an isolate")
            << QString(QChar(0x202E)) + "AB12" + QChar(0x2067) + "C" << 0 << "abcAB12C";
        // Both Unicode separators become CR LF.
        QTest::newRow("a line separator is a line break")
            << QString("x") + QChar(0x2028) + "y" + QChar(0x2029) + "z" << 0 << "abcx\r\ny\r\nz";
        // The four ESC characters are dropped before counting: "abc" 3, "de" 5, CR LF 7, "f" 8,
        // exactly filling the limit.
        QTest::newRow("controls do not use up the room") << QString("\x1b\x1b\x1b\x1b"
                                                                    "de\r\nf")
                                                         << 8 << "abcde\r\nf";
    }
    void memoTakesLineBreaksAndTabsOnly()
    {
        QFETCH(QString, pasted);
        QFETCH(int, limit);
        QFETCH(QString, kept);
        m_sample->table().Edit();
        m_sample->table().FieldByName("Notes")->SetAsString("abc");
        TDBMemo memo;
        memo.setMaxLength(limit);
        bind(memo, "Notes");
        memo.moveCursor(QTextCursor::End);
        QApplication::clipboard()->setText(pasted);
        memo.paste();
        QCOMPARE(memo.text(), kept);
        // A key that brings such a character along puts in the rest.
        memo.moveCursor(QTextCursor::End);
        // A plain key still types its letter after the paste.
        QTest::keyClick(&memo, Qt::Key_Z, Qt::NoModifier);
        // The composed event carries a letter with an override attached; only the letter goes in.
        QKeyEvent composed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString("q") + QChar(0x202E));
        QApplication::sendEvent(&memo, &composed);
        // With a limit of 8 the memo is already full, so the typed letters are only checked when
        // there is no limit.
        if (limit == 0)
            QCOMPARE(memo.text(), kept + "zq");
    }

    // Check box -------------------------------------------------------------------------------------

    void checkBoxRoundTrip_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QString>("storedAfterClick");
        // G1 holds a true Flag and G2 a false one.
        QTest::newRow("true unticks to False") << "G1" << true << "False";
        QTest::newRow("false ticks to True") << "G2" << false << "True";
    }
    void checkBoxRoundTrip()
    {
        QFETCH(QString, code);
        QFETCH(bool, shown);
        QFETCH(QString, storedAfterClick);
        m_sample->go(code);
        m_sample->table().Edit();
        TDBCheckBox box;
        // The spy is attached before binding, to show that loading the value emits no Click.
        QSignalSpy clicks(&box, &TDBCheckBox::Click);
        bind(box, "Flag");
        QCOMPARE(box.isChecked(), shown);
        QCOMPARE(clicks.count(), 0);
        box.click();
        QCOMPARE(clicks.count(), 1);
        m_sample->table().Post();
        // Moving to the record again re-reads it, so the field and the box both show what was
        // posted.
        m_sample->go(code);
        QCOMPARE(m_sample->table().FieldByName("Flag")->AsString(), storedAfterClick);
        QCOMPARE(box.isChecked(), !shown);
    }

    void checkBoxShowsAnEmptyFieldUnticked()
    {
        // A new record has an empty Flag.
        m_sample->table().Append();
        TDBCheckBox box;
        box.setChecked(true);
        bind(box, "Flag");
        // The empty field unticks a box that was ticked beforehand, and the link is not marked
        // modified.
        QVERIFY(!box.isChecked());
        QVERIFY(!box.dataLink()->Modified());
    }

    void checkBoxOverTextWritesItsValues()
    {
        m_sample->table().Edit();
        m_sample->table().FieldByName("Status")->SetAsString("Yes");
        TDBCheckBox box;
        // With these values set, the box reads and writes a text field: "Yes" ticks it, and
        // unticking writes "No".
        box.setValueChecked(QStringLiteral("Yes"));
        box.setValueUnchecked(QStringLiteral("No"));
        bind(box, "Status");
        QVERIFY(box.isChecked());
        // A change made by the program is posted just like a click.
        box.setChecked(false);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Status").toString(), QString("No"));
    }

    // Combo boxes -----------------------------------------------------------------------------------

    void dropDownListShowsItsValue_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("index");
        // G1's status, Busy, is item 1; G2's status is not in the list, so nothing is selected.
        QTest::newRow("among the items") << "G1" << 1;
        QTest::newRow("not among the items") << "G2" << -1;
    }
    void dropDownListShowsItsValue()
    {
        QFETCH(QString, code);
        QFETCH(int, index);
        m_sample->go(code);
        const QString before = m_sample->stored(code, "Status").toString();
        m_sample->table().Edit();
        TDBComboBox combo;
        combo.addItems(statuses());
        bind(combo, "Status");
        QCOMPARE(combo.currentIndex(), index);
        m_sample->table().Post();
        // Posting without a change keeps the stored status, even one that is not in the list.
        QCOMPARE(m_sample->stored(code, "Status").toString(), before);
    }

    void itemsFilledAfterBindingPickNoValue()
    {
        m_sample->go("G2");
        m_sample->table().Edit();
        TDBComboBox combo;
        bind(combo, "Status");
        // Items added after binding do not select the field's value, and nothing is marked
        // modified.
        combo.addItems(statuses());
        QCOMPARE(combo.currentIndex(), -1);
        QVERIFY(!combo.dataLink()->Modified());
        m_sample->table().Post();
        // The value that was not in the list survives the post.
        QCOMPARE(m_sample->stored("G2", "Status").toString(), QString("Unheard of"));
    }

    void dropDownListChangesOnlyTheUserReports_data()
    {
        QTest::addColumn<bool>("byUser");
        QTest::addColumn<int>("changes");
        QTest::newRow("picked by the user") << true << 1;
        // Both ways select Complete and both are posted, but only the user's pick emits Change.
        QTest::newRow("selected by the program") << false << 0;
    }
    void dropDownListChangesOnlyTheUserReports()
    {
        QFETCH(bool, byUser);
        QFETCH(int, changes);
        m_sample->table().Edit();
        TDBComboBox combo;
        combo.addItems(statuses());
        bind(combo, "Status");
        QSignalSpy spy(&combo, &TDBComboBox::Change);
        if (byUser)
        {
            combo.setFocus();
            // Down moves from Busy, item 1, to Complete, item 2.
            QTest::keyClick(&combo, Qt::Key_Down);
        }
        else
            combo.setCurrentIndex(2);
        QCOMPARE(combo.currentText(), QString("Complete"));
        QCOMPARE(spy.count(), changes);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Status").toString(), QString("Complete"));
    }

    void editableComboTakesTypedText()
    {
        m_sample->table().Edit();
        TDBComboBox combo;
        combo.setEditable(true);
        combo.addItems(statuses());
        bind(combo, "Maker");
        // An editable box shows a value that is not among its items.
        QCOMPARE(combo.currentText(), SampleTable::longMaker());
        QSignalSpy spy(&combo, &TDBComboBox::Change);
        // Selecting everything first makes the typed text replace the value.
        combo.lineEdit()->selectAll();
        QTest::keyClicks(combo.lineEdit(), "Zed");
        QVERIFY(spy.count() > 0);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), QString("Zed"));
    }

    // An editable box takes a paste without its control and override characters; a value loaded with one
    // is shown and kept as it is.
    void editableComboDropsControlCharactersTyped()
    {
        // putStored writes straight into storage, so the value carries a character that typing
        // cannot enter.
        m_sample->putStored("G1", "Maker", QString("Bell") + QChar(7));
        m_sample->table().Edit();
        TDBComboBox combo;
        combo.setEditable(true);
        combo.addItems(statuses());
        bind(combo, "Maker");
        // The loaded value is shown with its BEL kept.
        QCOMPARE(combo.currentText(), QString("Bell") + QChar(7));
        combo.lineEdit()->selectAll();
        QApplication::clipboard()->setText(QString("Zed") + QChar(0) + QChar(0x202E) +
                                           "\x1b"
                                           "1\r\n");
        QSignalSpy spy(&combo, &TDBComboBox::Change);
        combo.lineEdit()->paste();
        // NUL, the override, ESC and CR LF are all dropped from the paste, leaving "Zed1"; the
        // paste emits Change once.
        QCOMPARE(combo.currentText(), QString("Zed1"));
        QCOMPARE(spy.count(), 1);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), QString("Zed1"));
    }

    // Stored text ----------------------------------------------------------------------------------

    // A value another program stored with characters typing never puts in is shown and, untouched, stored
    // again exactly as it was; once the user changes it, it is stored as typing leaves it.
    void storedControlCharactersGoOnlyWithAChange_data()
    {
        QTest::addColumn<QString>("control"); // edit, memo, combo (editable)
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QString>("cleaned"); // after the user typed "x" at its end
        const QString bidi = QString("AB") + QChar(0x202E) + "12";
        // cleaned drops BEL, NUL and overrides; a memo keeps its CR LF and tab but loses ESC and
        // BEL.
        QTest::newRow("edit, BEL") << "edit"
                                   << "Name" << QString("Ket\x07tle") << "Kettlex";
        QTest::newRow("edit, NUL") << "edit"
                                   << "Name" << QString("Ket") + QChar(0) + "tle"
                                   << "Kettlex";
        QTest::newRow("edit, override") << "edit"
                                        << "Name" << bidi << "AB12x";
        QTest::newRow("memo, ESC between lines") << "memo"
                                                 << "Notes" << QString("one\r\n\x1btwo") << "one\r\ntwox";
        QTest::newRow("memo, BEL before a tab") << "memo"
                                                << "Notes" << QString("a\x07\tb") << "a\tbx";
        QTest::newRow("combo, override") << "combo"
                                         << "Maker" << bidi << "AB12x";
    }
    void storedControlCharactersGoOnlyWithAChange()
    {
        QFETCH(QString, control);
        QFETCH(QString, column);
        QFETCH(QString, held);
        QFETCH(QString, cleaned);
        // The raw value is stored before binding, so the control loads it as it is.
        m_sample->putStored("G1", column, held);
        TDBEdit edit;
        TDBMemo memo;
        TDBComboBox combo;
        combo.setEditable(true);
        // All three controls are built, but only the one named by the row is bound and typed into.
        QWidget* typedInto = nullptr;
        if (control == "edit")
        {
            bind(edit, column);
            typedInto = &edit;
        }
        else if (control == "memo")
        {
            bind(memo, column);
            memo.moveCursor(QTextCursor::End);
            typedInto = &memo;
        }
        else
        {
            bind(combo, column);
            // For the editable box, the keys go to its line edit.
            typedInto = combo.lineEdit();
        }

        m_sample->table().Edit();
        m_sample->table().FieldByName("Qty")->SetAsInteger(8);
        m_sample->table().Post();
        // The first post changes another field only, so the held value must come back byte for
        // byte.
        QCOMPARE(m_sample->stored("G1", column).toString(), held);

        m_sample->table().Edit();
        // End puts the cursor after the last character before "x" is typed; typing counts as a
        // change, so the filtered text is posted.
        QTest::keyClick(typedInto, Qt::Key_End);
        QTest::keyClicks(typedInto, "x");
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", column).toString(), cleaned);
    }

    // Date-time picker ------------------------------------------------------------------------------

    void pickerShowsDateAndTime()
    {
        TDBDateTimePicker picker;
        // The spy is attached before binding, so loading the value must emit no Change.
        QSignalSpy changes(&picker, &TDBDateTimePicker::Change);
        bind(picker, "Stamp");
        QCOMPARE(picker.dateTime(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        QVERIFY(picker.calendarPopup());
        m_sample->go("G2");
        // G2's Stamp is empty, so the picker is blank and shows no text.
        QVERIFY(picker.IsBlank());
        QCOMPARE(picker.text().trimmed(), QString());
        QCOMPARE(changes.count(), 0);
    }

    void pickerWritesDateAndTime()
    {
        m_sample->table().Edit();
        TDBDateTimePicker picker;
        bind(picker, "Stamp");
        QSignalSpy changes(&picker, &TDBDateTimePicker::Change);
        // The moment carries milliseconds, to show they survive the trip through the field.
        const QDateTime moment(QDate(2022, 11, 30), QTime(23, 45, 12, 345));
        picker.setDateTime(moment);
        // Setting the value from the program emits Change once.
        QCOMPARE(changes.count(), 1);
        m_sample->table().Post();
        QCOMPARE(m_sample->table().FieldByName("Stamp")->AsDateTime(), moment);
    }

    void untouchedBlankPickerLeavesTheFieldEmpty()
    {
        m_sample->go("G2");
        m_sample->table().Edit();
        TDBDateTimePicker picker;
        bind(picker, "Stamp");
        m_sample->table().FieldByName("Name")->SetAsString("Urn");
        m_sample->table().Post();
        // An untouched blank picker posts a null value, not some default date.
        QVERIFY(m_sample->stored("G2", "Stamp").isNull());
    }

    // Spin edit -------------------------------------------------------------------------------------

    void spinEditKeepsItsRangeAndWrites()
    {
        m_sample->table().Edit();
        TDBSpinEdit spin;
        // The range is set before binding, so the loaded value is checked against it.
        spin.setRange(1, 5);
        QSignalSpy changes(&spin, &TDBSpinEdit::Change);
        bind(spin, "Qty");
        // 7 is beyond the range: shown at the end of it, and kept unless changed.
        QCOMPARE(spin.value(), 5);
        QCOMPARE(changes.count(), 0);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Qty").toInt(), 7);

        m_sample->table().Edit();
        // setValue and the Up key each emit Change once: 3 and then 4.
        spin.setValue(3);
        QTest::keyClick(&spin, Qt::Key_Up);
        QCOMPARE(changes.count(), 2);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Qty").toInt(), 4);
    }

private:
    // The field is set before the source, so the link already knows its field when the source is
    // attached.
    template <class Control> void bind(Control& control, const QString& field)
    {
        control.setDataField(field);
        control.setDataSource(&m_sample->source());
    }
    // The item order gives New index 0, Busy 1 and Complete 2, which the combo tests rely on.
    static QStringList statuses()
    {
        return {QStringLiteral("New"), QStringLiteral("Busy"), QStringLiteral("Complete")};
    }

    std::unique_ptr<SampleTable> m_sample;
};

QTEST_MAIN(TestControlsValues)
#include "tst_controls_values.moc"
