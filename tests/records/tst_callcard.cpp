// The call card: printed from the call editor's "Call Card" button and from the calls list, every field
// in its place, the signature area and footer, a card for a row that is gone, and the banner's library.
#include "platform/sys/Clock.h"
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBMemo.h"
#include "records/FCallEdtr.h"
#include "records/FCallsList.h"
#include "core/Interfaces.h"
#include "support/Caught.h"
#include "support/EditorDriving.h"
#include "support/ListWindowFixture.h"
#include "support/PdfTools.h"
#include "support/ResourceBundle.h"

#include <QApplication>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

const QDateTime kNow(QDate(2026, 6, 1), QTime(11, 30, 5));
const QDateTime kLogged(QDate(2026, 3, 2), QTime(9, 15));
const QDateTime kFinished(QDate(2026, 3, 3), QTime(16, 40));

class StatusList : public Interfaces::IProgramSettings
{
public:
    UStrings::ListStr GetCallStatuses() override
    {
        UStrings::ListStr statuses;
        statuses.SetText(QStringLiteral("New\r\nBusy\r\nPending\r\nAwaiting Parts\r\nComplete\r\n"));
        return statuses;
    }
    UStrings::ListStr GetCountries() override { return {}; }
};

// 000001 refers to a customer, an item, a worker and a contract, all stored; 000002 to a customer and
// a worker that are not stored, and to an item without a contract.
void Seed(const DataModuleFixture& data)
{
    data.exec("INSERT INTO Customer (CustomerID, CompanyName, FirstName, LastName, Tel, PhysicalAddr, "
              "PhysicalCode) VALUES ('C1', 'Acme Ltd', 'Ann', 'Lee', '011 555 0101', :Addr, '4001')",
              {QStringLiteral("12 Long Road\r\nSpringfield")});
    data.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES "
              "('S1', 'Canon', 'IR2016', 'Copier', 'C1'), ('S2', 'HP', 'LJ5', 'Printer', 'C1')");
    data.exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES ('W1', 'Tom', 'Baker')");
    data.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, Comments) VALUES "
              "('S1', 'C1', 'Gold', 'Monthly visit')");
    data.exec(
        "INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, OrderNumber, JobcardNumber, "
        "Date_Time, Date_TimeFinished, Status, Priority, ProblemDescr, PartsUsedReplaced, BillTime, Billed, "
        "Callout, MeterReading) VALUES "
        "('000001', 'C1', 'W1', 'S1', 'PO-7', 'JC-1', '2026-03-02 09:15:00.000', '2026-03-03 16:40:00.000', "
        "'Busy', 3, 'Paper jam', 'Roller', '', 0, 1, 12345), "
        "('000002', 'GONE', 'W9', 'S2', '', '', '2026-03-04 08:00:00.000', NULL, 'New', 1, '', '', '', 0, "
        "0, 0)");
}

// The text at a place on the card's first page (millimetres from the printable area's top left).
QString TextAt(const TPreparedReport& card, qreal left, qreal top)
{
    if (card.pages.isEmpty())
        return QStringLiteral("<no page>");
    for (const TReportItem& item : card.pages.at(0).items)
    {
        if (item.kind == TReportItem::Text && !item.text.isEmpty() && qAbs(item.rect.left() - left) < 0.05 &&
            qAbs(item.rect.top() - top) < 0.05)
            return item.text;
    }
    return QStringLiteral("<nothing>");
}

const TReportItem* ItemOf(const TPreparedReport& card, const QString& text)
{
    if (card.pages.isEmpty())
        return nullptr;
    for (const TReportItem& item : card.pages.at(0).items)
    {
        if (item.kind == TReportItem::Text && item.text == text)
            return &item;
    }
    return nullptr;
}

// Enters a control of the call editor as the user does: a click on its page's tab, then on the control.
void Enter(TfrmCallEdtr& editor, QWidget* control)
{
    QTabBar* tabs = editor.pgcMain->tabBar();
    for (int i = 0; i < editor.pgcMain->count(); ++i)
    {
        if (editor.pgcMain->widget(i)->isAncestorOf(control) && editor.pgcMain->currentIndex() != i)
            QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(i).center());
    }
    FocusOf(control)->setFocus(Qt::MouseFocusReason);
    QCOMPARE(QApplication::focusWidget(), FocusOf(control));
}

// The call editor made before the database opens, as at start-up, and the calls list, current.
class CardFixture : public ListWindowFixture
{
public:
    explicit CardFixture(bool withLibrary = true)
    {
        FixClock(kNow);
        Seed(*this);
        if (withLibrary && !folder.installBuiltFile(QStringLiteral("Ostrel.rcc")))
            qFatal("the build has no Ostrel.rcc");
        g_pProgramSettings = &settings;
        app.CreateForm(frmCallEdtr);
        dm->sqlCall->SetSortField(QStringLiteral("CallNr"));
        app.CreateForm(frmCallsList);
        frmCallsList->SetWindowState(wsMaximized);
        dm->SetDatabaseActive(true);
        activate(frmCallsList);
    }

    ~CardFixture()
    {
        app.DestroyComponents();
        frmCallsList = nullptr;
        frmCallEdtr = nullptr;
        g_pProgramSettings = nullptr;
        FixClock(QDateTime());
    }

    void goCall(const QString& callNr)
    {
        if (!dm->tblCall->Locate(QStringLiteral("CallNr"), callNr))
            qFatal("no call %s", qPrintable(callNr));
    }

    // The calls list selects the call and prints, as the main window's print command does.
    void printFromList(const QString& callNr)
    {
        if (!dm->sqlCall->Locate(QStringLiteral("CallNr"), callNr))
            qFatal("no call %s in the list", qPrintable(callNr));
        frmCallsList->PrintCurrentRecord();
    }

    // Edits the call (or adds one) in the editor, playing `whileShown` while it is shown.
    void edit(const QString& callNr, const std::function<void(TfrmCallEdtr&)>& whileShown)
    {
        if (!callNr.isEmpty())
            goCall(callNr);
        dialogs.modalScripts.enqueue([whileShown](TForm& form)
                                     { whileShown(static_cast<TfrmCallEdtr&>(form)); });
        frmCallEdtr->SetEditMode(!callNr.isEmpty());
        frmCallEdtr->Execute();
    }

    const TPreparedReport& card() const { return dialogs.previews.last(); }

    QString textAt(qreal left, qreal top) const { return TextAt(card(), left, top); }
    const TReportItem* item(const QString& text) const { return ItemOf(card(), text); }

    StatusList settings;
    QTemporaryDir dir;
};

// Where the detail band starts on the page: below the banner and the title.
constexpr qreal kDetailTop = 27 + 13;
constexpr qreal kLeftLabel = 4;
constexpr qreal kLeftValue = 31;
constexpr qreal kRightLabel = 110;
constexpr qreal kRightValue = 137;

} // namespace

class TestCallCard : public QObject
{
    Q_OBJECT

    TPreparedReport m_seededCard;

private slots:
    // Each label at its column's place, its value after it, on the line the card gives it.
    void fieldsOfASeededCall_data()
    {
        QTest::addColumn<qreal>("labelLeft");
        QTest::addColumn<qreal>("valueLeft"); // negative: right after the label
        QTest::addColumn<qreal>("top");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("value");
        const auto row =
            [](qreal labelLeft, qreal valueLeft, qreal top, const char* label, const QString& value)
        { QTest::newRow(label) << labelLeft << valueLeft << top << QString::fromLatin1(label) << value; };
        row(kLeftLabel, kLeftValue, 3, "Call Number:", "000001");
        row(kRightLabel, kRightValue, 3, "Date/Time:", DateTimeToStr(kLogged));
        row(kLeftLabel, kLeftValue, 8, "Status:", "Busy");
        row(kRightLabel, kRightValue, 8, "Priority", "3");
        row(kLeftLabel, kLeftValue, 13, "Worker:", "Tom Baker");
        row(kRightLabel, kRightValue, 13, "Order #", "PO-7");
        row(kLeftLabel, kLeftValue, 21, "Company:", "Acme Ltd");
        row(kRightLabel, kRightValue, 21, "Customer ID:", "C1");
        row(kLeftLabel, kLeftValue, 26, "Address:", "12 Long Road");
        row(kRightLabel, kRightValue, 26, "Name:", "Ann");
        row(kRightLabel, kRightValue, 31, "Surname:", "Lee");
        row(kRightLabel, kRightValue, 36, "Tel:", "011 555 0101");
        row(kLeftLabel, kLeftValue, 44, "Code:", "4001");
        row(kLeftLabel, kLeftValue, 52, "Serial Number:", "S1");
        row(kRightLabel, kRightValue, 52, "Model:", "IR2016");
        row(kLeftLabel, kLeftValue, 57, "Brand:", "Canon");
        row(kRightLabel, kRightValue, 57, "Description", "Copier");
        row(kLeftLabel, kLeftValue, 62, "Meter Reading:", "12345");
        row(kLeftLabel, kLeftValue, 69, "Problem:", "Paper jam");
        row(kLeftLabel, -1, 91, "Service Agreement Type:", "Gold");
        row(kLeftLabel, kLeftValue, 96, "Comments:", "Monthly visit");
        row(kLeftLabel, -1, 117, "Date/Time Completed:", DateTimeToStr(kFinished));
        row(kRightLabel, kRightValue, 117, "Jobcard #:", "JC-1");
        row(kLeftLabel, kLeftValue, 122, "Parts Used:", "Roller");
    }

    void fieldsOfASeededCall()
    {
        QFETCH(qreal, labelLeft);
        QFETCH(qreal, valueLeft);
        QFETCH(qreal, top);
        QFETCH(QString, label);
        QFETCH(QString, value);
        // One card serves every row.
        if (m_seededCard.pages.isEmpty())
        {
            CardFixture f;
            f.goCall(QStringLiteral("000001"));
            frmCallEdtr->PreviewCallCard();
            QCOMPARE(f.dialogs.previews.size(), 1);
            m_seededCard = f.card();
        }
        QCOMPARE(TextAt(m_seededCard, labelLeft, kDetailTop + top), label);
        const TReportItem* labelItem = ItemOf(m_seededCard, label);
        QVERIFY(labelItem && labelItem->font.bold());
        const qreal left = valueLeft >= 0 ? valueLeft : labelItem->rect.right() + 1.5;
        QCOMPARE(TextAt(m_seededCard, left, kDetailTop + top), value);
        QVERIFY(!ItemOf(m_seededCard, value)->font.bold());
        QCOMPARE(ItemOf(m_seededCard, value)->font.pointSizeF(), 10.0);
    }

    // The whole card on one page of the PDF: banner, title, sections, signature area and footer.
    void cardAsPdf()
    {
        CardFixture f;
        f.goCall(QStringLiteral("000001"));
        frmCallEdtr->PreviewCallCard();
        const QString pdf = f.dir.filePath(QStringLiteral("card.pdf"));
        QVERIFY(f.card().ExportToPdf(pdf));
        QCOMPARE(PdfPageCount(pdf), 1);
        QCOMPARE(PdfPicturesPerPage(pdf), QList<int>{1});
        QStringList lines;
        for (const QString& line : PdfText(pdf).split(QLatin1Char('\n')))
        {
            if (!line.simplified().isEmpty())
                lines << line.simplified();
        }
        QCOMPARE(lines.value(0), QStringLiteral("Workshop Call Card"));
        QCOMPARE(lines.value(1),
                 QStringLiteral("Call Number: 000001 Date/Time: %1").arg(DateTimeToStr(kLogged)));
        QVERIFY(lines.contains(QStringLiteral("Address: 12 Long Road Name: Ann")));
        QVERIFY(lines.contains(QStringLiteral("Springfield Surname: Lee")));
        QVERIFY(lines.contains(QStringLiteral("Service Agreement Type: Gold")));
        const QString text = lines.join(QLatin1Char('\n'));
        for (const QString& expected :
             {QStringLiteral("By signing this jobcard I declare that I have tested and verified the proper"),
              QStringLiteral("Arrival Time: Departure Time: Customer Signature"),
              QStringLiteral("Generated by MG Brenwick\nMarrowgate - brenwick@marrowgate.example - "
                             "www.marrowgate.example\n") +
                  DateTimeToStr(kNow)})
            QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(text.endsWith(DateTimeToStr(kNow)));
        const QStringList fonts = PdfFonts(pdf);
        QVERIFY2(fonts.filter(QStringLiteral("Serif-Bold")).size() +
                         fonts.filter(QStringLiteral("TimesNewRoman")).size() >
                     0,
                 qPrintable(fonts.join(' ')));
    }

    // Six rules across the band, the title centred, the footer at the right, the signature's line twice
    // as long as the two before it.
    void layoutRules()
    {
        CardFixture f;
        f.goCall(QStringLiteral("000001"));
        frmCallEdtr->PreviewCallCard();
        QList<const TReportItem*> rules;
        QList<const TReportItem*> writeOn;
        for (const TReportItem& item : f.card().pages[0].items)
        {
            if (item.kind != TReportItem::Line)
                continue;
            (item.rect.width() > 189 ? rules : writeOn) << &item;
        }
        QCOMPARE(rules.size(), 6);
        QCOMPARE(rules[0]->rect.top(), kDetailTop + 1);
        QCOMPARE(writeOn.size(), 3);
        QVERIFY(qAbs(writeOn[0]->rect.width() - writeOn[1]->rect.width()) < 0.01);
        QVERIFY(qAbs(writeOn[2]->rect.width() - 2 * writeOn[0]->rect.width()) < 0.01);
        QVERIFY(writeOn[2]->rect.right() <= 190.01);

        const TReportItem* title = f.item(QStringLiteral("Workshop Call Card"));
        QVERIFY(title);
        QCOMPARE(title->rect.left(), 0.0);
        QCOMPARE(title->rect.width(), 190.0);
        QVERIFY(title->flags & Qt::AlignHCenter);
        QVERIFY(title->font.bold());
        QCOMPARE(title->font.pointSizeF(), 22.0);
        QVERIFY(title->font.families().contains(QStringLiteral("Times New Roman")));
        for (const QString& footer : {QStringLiteral("Generated by MG Brenwick"), DateTimeToStr(kNow)})
        {
            const TReportItem* item = f.item(footer);
            QVERIFY(item);
            QVERIFY(item->flags & Qt::AlignRight);
            QCOMPARE(item->rect.right(), 190.0);
            QCOMPARE(item->font.pointSizeF(), 8.0);
        }
        // The banner across the page's width at its top.
        const auto banner =
            std::find_if(f.card().pages[0].items.begin(), f.card().pages[0].items.end(),
                         [](const TReportItem& item) { return item.kind == TReportItem::Picture; });
        QVERIFY(banner != f.card().pages[0].items.end());
        QCOMPARE(banner->rect, QRectF(0, 0, 190, 24));
    }

    // Boxes wrap their text; what does not fit is left out, and the box's last line says so with "…".
    void longTextsStayInTheirBoxes_data()
    {
        QTest::addColumn<int>("sentences");
        QTest::addColumn<bool>("fits");
        QTest::newRow("fits the box") << 6 << true;
        QTest::newRow("longer than the box") << 14 << false;
    }

    void longTextsStayInTheirBoxes()
    {
        QFETCH(int, sentences);
        QFETCH(bool, fits);
        CardFixture f;
        const QString problem =
            QStringLiteral("The finisher jams on every second sheet ").repeated(sentences).trimmed();
        f.exec("UPDATE Call SET ProblemDescr = :Problem WHERE CallNr = '000001'", {problem});
        f.goCall(QStringLiteral("000001"));
        frmCallEdtr->PreviewCallCard();
        QStringList lines;
        for (const TReportItem& item : f.card().pages[0].items)
        {
            if (item.kind == TReportItem::Text && qAbs(item.rect.left() - kLeftValue) < 0.05 &&
                item.rect.top() >= kDetailTop + 69 - 0.01 && item.rect.top() < kDetailTop + 89)
            {
                lines << item.text;
                QVERIFY(item.rect.bottom() <= kDetailTop + 69 + 18 + 0.01);
                QVERIFY(TextWidthMM(item.font, item.text) <= 155);
            }
        }
        QVERIFY2(lines.size() >= 2 && lines.size() <= 4, qPrintable(lines.join('|')));
        const QString shown = lines.join(QLatin1Char(' '));
        if (fits)
        {
            QCOMPARE(shown, problem);
            return;
        }
        // Four full lines, the last cut with "…" after words of the text.
        QCOMPARE(lines.size(), 4);
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(lines.last()));
        QVERIFY(problem.startsWith(shown.chopped(1)));
        QVERIFY(shown.size() < problem.size());
    }

    // Every box of the card that prints lines of text: lines that fit print as the lines they are; when more
    // follow, the last line that fits ends in "…" and the lines after it are left out, never run into it.
    void boxesKeepTheirLines_data()
    {
        QTest::addColumn<QString>("update"); // sets the box's value, :Text
        QTest::addColumn<qreal>("left");
        QTest::addColumn<qreal>("top");
        QTest::addColumn<qreal>("height");
        QTest::addColumn<int>("fitting"); // lines the box holds
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("lines"); // lines of the value; 0: one line far too long for the box
        const struct
        {
            const char* name;
            const char* update;
            qreal left;
            qreal top;
            qreal height;
            int fitting;
        } boxes[] = {
            {"Address", "UPDATE Customer SET PhysicalAddr = :Text WHERE CustomerID = 'C1'", kLeftValue, 26,
             17, 4},
            {"Description", "UPDATE Item SET Description = :Text WHERE SerialNr = 'S1'", kRightValue, 57, 8,
             2},
            {"Problem", "UPDATE Call SET ProblemDescr = :Text WHERE CallNr = '000001'", kLeftValue, 69, 18,
             4},
            {"Comments", "UPDATE ServiceContract SET Comments = :Text WHERE ItemSerialNr = 'S1'", kLeftValue,
             96, 17, 4},
            {"Parts", "UPDATE Call SET PartsUsedReplaced = :Text WHERE CallNr = '000001'", kLeftValue, 122,
             17, 4},
        };
        for (const auto& box : boxes)
        {
            const auto row = [&](const char* how, int lines)
            {
                QTest::addRow("%s, %s", box.name, how)
                    << QString::fromLatin1(box.update) << box.left << box.top << box.height << box.fitting
                    << QString::fromLatin1(box.name) << lines;
            };
            row("fits exactly", box.fitting);
            row("one line over", box.fitting + 1);
            row("many lines over", 8);
            row("one very long line", 0);
        }
    }

    void boxesKeepTheirLines()
    {
        QFETCH(QString, update);
        QFETCH(qreal, left);
        QFETCH(qreal, top);
        QFETCH(qreal, height);
        QFETCH(int, fitting);
        QFETCH(QString, name);
        QFETCH(int, lines);
        CardFixture f;
        QStringList written;
        for (int line = 1; line <= lines; ++line)
            written << QStringLiteral("%1 %2").arg(name).arg(line, 2, 10, QLatin1Char('0'));
        const QString longLine = QStringLiteral("%1 WWW of many words ").arg(name).repeated(40).trimmed();
        const QString value = lines > 0 ? written.join(QStringLiteral("\r\n")) : longLine;
        f.exec(update, {value});
        f.goCall(QStringLiteral("000001"));
        frmCallEdtr->PreviewCallCard();
        QStringList shown;
        for (const TReportItem& item : f.card().pages[0].items)
        {
            if (item.kind == TReportItem::Text && !item.text.isEmpty() &&
                qAbs(item.rect.left() - left) < 0.05 && item.rect.top() >= kDetailTop + top - 0.01 &&
                item.rect.top() < kDetailTop + top + height)
            {
                shown << item.text;
                QVERIFY(item.rect.bottom() <= kDetailTop + top + height + 0.01);
                QVERIFY2(TextWidthMM(item.font, item.text) <= item.rect.width(), qPrintable(item.text));
            }
        }
        if (lines > 0)
        {
            QStringList expected = written.mid(0, fitting);
            if (lines > fitting)
                expected.last() += QChar(0x2026);
            QCOMPARE(shown, expected);
            return;
        }
        // The long line fills the box, its last line cut with "…" after the words before it.
        QCOMPARE(shown.size(), fitting);
        QVERIFY(shown.last().endsWith(QChar(0x2026)));
        QVERIFY(longLine.startsWith(shown.join(QLatin1Char(' ')).chopped(1)));
    }

    // Every field at the widest its column allows (W is the widest letter): no text of the detail band lies
    // over another, each stays in its space, and a value cut there, or a box's last line, ends in "…".
    void widestValuesStayInTheirBoxes()
    {
        CardFixture f;
        const auto w = [](int n) { return QString(n, QLatin1Char('W')); };
        f.exec("INSERT INTO Customer (CustomerID, LastName, FirstName, CompanyName, Tel, PhysicalAddr, "
               "PhysicalCode) VALUES (:a, :b, :c, :d, :e, :f, :g)",
               {w(20), w(20), w(20), w(40), w(25), w(80), w(10)});
        f.exec("INSERT INTO Item (SerialNr, Brand, Model, Description, Owner) VALUES (:a, :b, :c, :d, :e)",
               {w(20), w(40), w(30), w(254), w(20)});
        f.exec("INSERT INTO Worker (WorkerNR, Name, Surname) VALUES (:a, :b, :c)", {w(10), w(20), w(20)});
        f.exec("INSERT INTO ServiceContract (ItemSerialNr, CustomerID, ServiceType, Comments) VALUES "
               "(:a, :b, :c, :d)",
               {w(20), w(20), w(20), w(254)});
        f.exec(
            "INSERT INTO Call (CallNr, CustomerID, WorkerNr, EquipmentSerialNr, OrderNumber, JobcardNumber, "
            "Date_Time, Date_TimeFinished, Status, Priority, ProblemDescr, PartsUsedReplaced, MeterReading) "
            "VALUES (:a, :b, :c, :d, :e, :f, '2026-12-28 23:58:58.000', '2026-12-29 22:48:38.000', :g, :h, "
            ":i, :j, :k)",
            {w(10), w(20), w(10), w(20), w(10), w(10), w(20), qint64(-2147483647), w(254), w(254),
             qint64(-9223372036854775807LL)});
        f.dm->tblCall->Refresh();
        f.goCall(w(10));
        frmCallEdtr->PreviewCallCard();
        QList<const TReportItem*> texts;
        for (const TReportItem& item : f.card().pages[0].items)
        {
            if (item.kind == TReportItem::Text && !item.text.isEmpty() && item.rect.top() >= kDetailTop &&
                item.rect.top() < kDetailTop + 141)
                texts << &item;
        }
        // What each text covers on paper: from its left edge as wide as it prints, its line high.
        const auto inked = [](const TReportItem* item)
        {
            return QRectF(item->rect.topLeft(),
                          QSizeF(TextWidthMM(item->font, item->text), item->rect.height() - 0.01));
        };
        int cut = 0;
        for (const TReportItem* item : texts)
        {
            if (item->font.bold())
                continue;
            QVERIFY2(inked(item).width() <= item->rect.width() + 1e-6, qPrintable(item->text));
            QVERIFY2(item->text.startsWith(QLatin1Char('W')) || item->text.startsWith(QLatin1Char('-')) ||
                         item->text.at(0).isDigit(),
                     qPrintable(item->text));
            if (item->text.endsWith(QChar(0x2026)))
                ++cut;
        }
        for (int i = 0; i < texts.size(); ++i)
        {
            for (int j = i + 1; j < texts.size(); ++j)
                QVERIFY2(!inked(texts[i]).intersects(inked(texts[j])),
                         qPrintable(QStringLiteral("%1 at %2 over %3 at %4")
                                        .arg(texts[i]->text, QDebug::toString(inked(texts[i])),
                                             texts[j]->text, QDebug::toString(inked(texts[j])))));
        }
        QVERIFY2(cut >= 10, qPrintable(QString::number(cut)));
        // The problem fills its four lines, the last one saying that more was written.
        QStringList problem;
        for (const TReportItem* item : texts)
        {
            if (qAbs(item->rect.left() - kLeftValue) < 0.05 && item->rect.top() >= kDetailTop + 69 - 0.01 &&
                item->rect.top() < kDetailTop + 89)
                problem << item->text;
        }
        QCOMPARE(problem.size(), 4);
        QVERIFY(problem.last().endsWith(QChar(0x2026)));
        QVERIFY(problem.first() == problem.first().left(1).repeated(problem.first().size()));
    }

    // A call whose worker, customer and contract are not stored prints those values empty.
    void missingRowsPrintEmpty()
    {
        CardFixture f;
        f.goCall(QStringLiteral("000002"));
        frmCallEdtr->PreviewCallCard();
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 3), QStringLiteral("000002"));
        for (const QPointF& at : {QPointF(kLeftValue, 13), QPointF(kLeftValue, 21), QPointF(kRightValue, 21),
                                  QPointF(kRightValue, 26)})
            QCOMPARE(f.textAt(at.x(), kDetailTop + at.y()), QStringLiteral("<nothing>"));
        const TReportItem* agreement = f.item(QStringLiteral("Service Agreement Type:"));
        QCOMPARE(f.textAt(agreement->rect.right() + 1.5, kDetailTop + 91), QStringLiteral("<nothing>"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 52), QStringLiteral("S2"));
        QCOMPARE(f.textAt(kRightValue, kDetailTop + 52), QStringLiteral("LJ5"));
    }

    // The card from the calls list is the card of the list's call, wherever the call table stood.
    void fromTheCallsList()
    {
        CardFixture f;
        f.goCall(QStringLiteral("000001"));
        f.printFromList(QStringLiteral("000002"));
        QCOMPARE(f.dialogs.previews.size(), 1);
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 3), QStringLiteral("000002"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 8), QStringLiteral("New"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 57), QStringLiteral("HP"));
        QVERIFY(!frmCallEdtr->sqlReport->Active());
        QVERIFY(frmCallEdtr->QRImage1->Picture.isNull());

        // The hidden editor reads the call's details for each card alone.
        const QList<TQuery*> details{frmCallEdtr->sqlItem, frmCallEdtr->sqlCustomer, frmCallEdtr->sqlWorker,
                                     frmCallEdtr->sqlComments, frmCallEdtr->sqlServiceContract};
        for (const TQuery* detail : details)
            QVERIFY2(!detail->Active(), qPrintable(detail->objectName()));
        f.printFromList(QStringLiteral("000001"));
        QCOMPARE(f.dialogs.previews.size(), 2);
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 13), QStringLiteral("Tom Baker"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 21), QStringLiteral("Acme Ltd"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 57), QStringLiteral("Canon"));
        QVERIFY(f.item(QStringLiteral("Gold")));
        for (const TQuery* detail : details)
            QVERIFY2(!detail->Active(), qPrintable(detail->objectName()));
    }

    // A call that is gone from the table since the list read it: no card of another call, but the error.
    void fromTheCallsListWhenTheCallIsGone()
    {
        CardFixture f;
        f.goCall(QStringLiteral("000001"));
        if (!f.dm->sqlCall->Locate(QStringLiteral("CallNr"), QStringLiteral("000002")))
            QFAIL("no call 000002 in the list");
        f.exec("DELETE FROM Call WHERE CallNr = '000002'");
        frmCallsList->PrintCurrentRecord();
        QCOMPARE(f.dialogs.texts(), QStringList{"Error editing record: Record not found!"});
        QCOMPARE(f.dialogs.shown[0].type, mtError);
        QCOMPARE(f.dialogs.shown[0].buttons, TMsgDlgButtons(mbOK));
        QVERIFY(f.dialogs.previews.isEmpty());
    }

    // "Call Card" stores the call first, then prints what was stored.
    void callCardButtonStoresFirst()
    {
        CardFixture f;
        f.edit(QStringLiteral("000001"),
               [](TfrmCallEdtr& e)
               {
                   e.pgcMain->setCurrentWidget(e.AdvTabSheet1);
                   // The user works in the dialog: focus moves from control to control.
                   e.activateWindow();
                   QVERIFY(QTest::qWaitForWindowActive(&e));
                   FocusOf(e.edtrProblem)->setFocus(Qt::MouseFocusReason);
                   e.edtrProblem->selectAll();
                   QTest::keyClicks(e.edtrProblem, QStringLiteral("Drum worn"));
                   Click(e.Button1);
               });
        QCOMPARE(f.dialogs.previews.size(), 1);
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 69), QStringLiteral("Drum worn"));
        QCOMPARE(f.column("SELECT ProblemDescr FROM Call WHERE CallNr = '000001'"), QStringList{"Drum worn"});
    }

    // A refused check shows its box, and the card follows with the stored number, status and meter reading
    // and the values being edited. The user works in the dialog, so what was picked and typed has reached
    // the call being edited by the time the card prints.
    void callCardAfterARefusedCheck_data()
    {
        QTest::addColumn<QString>("field"); // typed into last
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal");

        QTest::newRow("unknown worker")
            << "edtWorkerNr"
            << "W9"
            << QStringLiteral("A worker could not be found for the Worker Number that you specified.\nPlease "
                              "add this Worker first or specify a different Worker Nr.");
        QTest::newRow("customer emptied")
            << "edtCustomerID"
            << ""
            << QStringLiteral(
                   "The Customer ID field can not be empty.\nPlease specifiy the ID of the Customer "
                   "that the call pertain to.");
    }

    void callCardAfterARefusedCheck()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);

        CardFixture f;
        QStringList edited;
        f.edit(QStringLiteral("000001"),
               [&](TfrmCallEdtr& e)
               {
                   e.activateWindow();
                   QVERIFY(QTest::qWaitForWindowActive(&e));
                   Enter(e, e.cbxStatus);
                   Pick(e.cbxStatus, QStringLiteral("Pending"));
                   Enter(e, e.edtOrderNr);
                   Type(e.edtOrderNr, QStringLiteral("PO-99"));
                   auto* last = e.findChild<TDBLabeledEdit*>(field);
                   Enter(e, last);
                   Type(last, text);
                   Click(e.Button1);
                   for (const char* name : {"Status", "OrderNumber", "MeterReading"})
                       edited << dmlGlobals->tblCall->FieldByName(QLatin1String(name))->AsString();
                   Click(e.btnCancel);
               });
        QCOMPARE(f.dialogs.texts(), QStringList{refusal});
        QCOMPARE(f.dialogs.messagesBeforePreview, QList<int>{1});
        // The call being edited holds the picked status; the card prints the stored one.
        QCOMPARE(edited, (QStringList{"Pending", "PO-99", "12345"}));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 8), QStringLiteral("Busy"));
        QCOMPARE(f.textAt(kRightValue, kDetailTop + 13), QStringLiteral("PO-99"));
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 62), QStringLiteral("12345"));
        QCOMPARE(f.column("SELECT OrderNumber || Status FROM Call WHERE CallNr = '000001'"),
                 QStringList{"PO-7Busy"});
    }

    // A new call that was never stored: the card has its banner, title, signature area and footer only.
    void newCallThatWasNotStored()
    {
        CardFixture f;
        f.edit(QString(), [](TfrmCallEdtr& e) { Click(e.Button1); });
        QCOMPARE(f.dialogs.shown.size(), 1);
        QCOMPARE(f.dialogs.previews.size(), 1);
        const QStringList texts = f.card().PageTexts(0);
        QCOMPARE(texts.value(0), QStringLiteral("Workshop Call Card"));
        QVERIFY(!texts.contains(QStringLiteral("Call Number:")));
        QVERIFY(texts.contains(QStringLiteral("Customer Signature")));
        QCOMPARE(texts.last(), DateTimeToStr(kNow));
        QCOMPARE(f.column("SELECT COUNT(*) FROM Call"), QStringList{"2"});
    }

    // Without the resource library the card prints without its banner and says nothing.
    void withoutTheResourceLibrary()
    {
        CardFixture f(false);
        f.goCall(QStringLiteral("000001"));
        frmCallEdtr->PreviewCallCard();
        QVERIFY(f.dialogs.shown.isEmpty());
        QCOMPARE(f.dialogs.previews.size(), 1);
        for (const TReportItem& item : f.card().pages[0].items)
            QVERIFY(item.kind != TReportItem::Picture);
        QCOMPARE(f.textAt(kLeftValue, kDetailTop + 3), QStringLiteral("000001"));
    }

    void libraryWithoutBanner()
    {
        CardFixture f(false);
        QVERIFY(WriteResourceBundle(f.folder.path() + QStringLiteral("Ostrel.rcc"),
                                    {{{1000, QByteArray("New\r\n")}}, {}}));
        f.goCall(QStringLiteral("000001"));
        QCOMPARE(CaughtMessage([] { frmCallEdtr->PreviewCallCard(); }),
                 QStringLiteral("Resource Banner not found"));
        QVERIFY(f.dialogs.previews.isEmpty());
        QVERIFY(!frmCallEdtr->sqlReport->Active());
    }
};

QTEST_MAIN(TestCallCard)
#include "tst_callcard.moc"
