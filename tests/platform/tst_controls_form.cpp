/*
 * Checks that BindDataControls links the controls of a Designer-built form to data sources by
 * matching object names, then checks four things: which source each control receives, the values
 * it shows from the current record, the settings the form gives each control, and what reaches the
 * table after typing and a post. init builds a fresh SampleTable, a second source named "dsOther"
 * over the same table, and then the form. cleanup releases them in the reverse order, so the form
 * goes before the sources its controls link to.
 */
#include "platform/ui/DBCheckBox.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBDateTimePicker.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/DBSpinEdit.h"
#include "platform/ui/HTMLabel.h"
#include "support/SampleTable.h"
#include "ui_tst_controls_form.h"

#include <QLabel>
#include <QToolButton>
#include <QtTest>
#include <memory>

// A form laid out in a Designer file, bound to its data sources by name as the program's editors are.
class TestControlsForm : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_sample = std::make_unique<SampleTable>();
        m_other = std::make_unique<TDataSource>();
        m_other->setObjectName(QStringLiteral("dsOther"));
        m_other->SetDataSet(&m_sample->table());
        m_form = std::make_unique<QWidget>();
        m_ui.setupUi(m_form.get());
        // Binding runs after setupUi, because the widgets must exist to be matched by name; a
        // control whose source name matches neither object stays unlinked.
        BindDataControls(m_form.get(), {&m_sample->source(), m_other.get()});
    }
    void cleanup()
    {
        m_form.reset();
        m_other.reset();
        m_sample.reset();
    }

    void controlsFindTheirSourcesByName()
    {
        // The labeled edit keeps its data link on the inner edit, not on the outer widget.
        QCOMPARE(m_ui.edtName->edit()->dataLink()->DataSource(), &m_sample->source());
        QCOMPARE(m_ui.edtMaker->dataLink()->DataSource(), m_other.get());
        // An unmatched name leaves the link without a source but keeps the name the form gave.
        QCOMPARE(m_ui.edtLost->dataLink()->DataSource(), nullptr);
        QCOMPARE(m_ui.edtLost->dataSourceName(), QString("dsNowhere"));
        QCOMPARE(m_ui.lblSummary->dataLink()->DataSource(), &m_sample->source());
    }

    void boundControlsShowTheRecord()
    {
        QCOMPARE(m_ui.edtName->text(), QString("Kettle"));
        QCOMPARE(m_ui.edtMaker->text(), SampleTable::longMaker());
        // With no source the control shows empty text rather than a value from the record.
        QCOMPARE(m_ui.edtLost->text(), QString());
        // The edit's text keeps the CR LF line break exactly as the record holds it.
        QCOMPARE(m_ui.edtNotes->text(), QString("First line\r\nSecond line"));
        QVERIFY(m_ui.chkFlag->isChecked());
        QCOMPARE(m_ui.cbxStatus->currentText(), QString("Busy"));
        QCOMPARE(m_ui.dteStamp->dateTime(), QDateTime(QDate(2021, 3, 4), QTime(5, 6, 7)));
        QCOMPARE(m_ui.spnQty->value(), 7);
        // The summary label expands its field placeholders from the record it is linked to.
        QCOMPARE(m_ui.lblSummary->text(), "<b>Kettle</b> by " + SampleTable::longMaker());
    }

    void formSettingsReachTheControls()
    {
        QCOMPARE(m_ui.edtName->label()->text(), QString("Name"));
        QCOMPARE(m_ui.edtName->labelPosition(), TDBLabeledEdit::lpAbove);
        QCOMPARE(m_ui.edtName->inputMode(), TDBEdit::imUpperCase);
        QCOMPARE(m_ui.edtName->edit()->placeholderText(), QString("Enter Unique #"));
        QCOMPARE(m_ui.edtName->edit()->typingLimit(), 8);
        QVERIFY(!m_ui.edtName->button()->isHidden());
        QVERIFY(m_ui.edtMaker->isReadOnly());
        QCOMPARE(m_ui.edtMaker->palette().color(QPalette::Base), ReadOnlyBackground());
    }

    void editsThroughTheFormArePosted()
    {
        m_sample->table().Edit();
        m_ui.edtName->edit()->selectAll();
        // Nine characters typed against a limit of 8 in upper-case mode: the trailing "x" is
        // refused and the rest is upper-cased, giving "URN-2000".
        QTest::keyClicks(m_ui.edtName->edit(), "urn-2000x");
        QCOMPARE(m_ui.edtName->text(), QString("URN-2000"));
        m_ui.chkFlag->click();
        m_ui.cbxStatus->setCurrentIndex(2);
        m_ui.spnQty->setValue(3);
        m_sample->table().Post();
        QCOMPARE(m_sample->stored("G1", "Name").toString(), QString("URN-2000"));
        // Flag started ticked, so the single click posts 0.
        QCOMPARE(m_sample->stored("G1", "Flag").toInt(), 0);
        QCOMPARE(m_sample->stored("G1", "Status").toString(), QString("Complete"));
        QCOMPARE(m_sample->stored("G1", "Qty").toInt(), 3);
        // The read-only edit leaves Maker as it was.
        QCOMPARE(m_sample->stored("G1", "Maker").toString(), SampleTable::longMaker());
        // After the post the label shows the new name.
        QCOMPARE(m_ui.lblSummary->text(), "<b>URN-2000</b> by " + SampleTable::longMaker());
    }

private:
    std::unique_ptr<SampleTable> m_sample;
    std::unique_ptr<TDataSource> m_other;
    std::unique_ptr<QWidget> m_form;
    Ui::GadgetForm m_ui;
};

QTEST_MAIN(TestControlsForm)
#include "tst_controls_form.moc"
