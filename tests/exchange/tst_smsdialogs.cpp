/*
 * Drive the SMS send dialog, the recipients list, the SMS status box and the SMS settings dialog,
 * some through the main window's actions inside MainWindowRun and some on their own under a
 * ScriptedDialogs. Each test queues scripts before the dialog is shown; the scripts are taken in
 * order, each one running inside the next modal form's loop, and ScriptedDialogs records the class
 * names of those forms and the message boxes shown. A script that opens a further modal form, as
 * the To button does, hands over to the next script in the queue. The settings tests look past the
 * dialog at the raw registry values and decrypt them with the program's default cipher key, so
 * they check what is stored rather than only what the dialog shows.
 */
#include "core/Blowfish.h"
#include "core/Registry.h"
#include "exchange/FRecipients.h"
#include "exchange/FSMS.h"
#include "exchange/FSMSSettings.h"
#include "platform/sys/Registry.h"
#include "platform/ui/Actions.h"
#include "platform/ui/CaptionPanel.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/HTMLDialog.h"
#include "platform/ui/HTMLabel.h"
#include "shell/FMain.h"
#include "support/Caught.h"
#include "support/DataModuleFixture.h"
#include "support/MainWindowRun.h"
#include "support/ScriptedDialogs.h"
#include "support/TempProgramFolder.h"

#include <QClipboard>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

namespace
{

// Events are processed after the click so that work queued by the click has run before the test
// reads the state.
void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Opens the key without creating it, and returns distinct markers for a missing key and a missing
// value, so neither can be mistaken for a stored empty string.
QString RawValue(const QString& name)
{
    TRegistry registry;
    if (!registry.OpenKey(kRegistryBaseKey, false))
        return QStringLiteral("<no key>");
    return registry.ValueExists(name) ? registry.ReadString(name) : QStringLiteral("<no value>");
}

// Turns a stored hex value back into text with kDefaultCipherKey, so a test compares what was
// typed with what is stored without going through the program's loader.
QString Decrypted(const QString& hex)
{
    const std::uint32_t iv[2] = {0, 0};
    const QByteArray key(kDefaultCipherKey);
    return CBlowFish(reinterpret_cast<const std::uint8_t*>(key.constData()), unsigned(key.size()), iv)
        .DecryptString(hex);
}

// The tab order from `first` on, as object names, until it comes back.
QStringList TabChain(QWidget* first, int count)
{
    // After each step it skips widgets that take no focus, are hidden in the window, are Qt's own
    // (named with "qt_") or have no name; with four fields a count of 5 checks that the chain
    // wraps back to the first.
    QStringList names;
    QWidget* widget = first;
    for (int i = 0; i < count; ++i)
    {
        names << widget->objectName();
        widget = widget->nextInFocusChain();
        while (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(first->window()) ||
               widget->objectName().startsWith(QLatin1String("qt_")) || widget->objectName().isEmpty())
            widget = widget->nextInFocusChain();
    }
    return names;
}

// Every cell of the grid's rows, "a|b" a row.
QStringList GridRows(TDBGrid* grid)
{
    // All rows are fetched first, so rows the model has not loaded yet are counted too.
    grid->GridModel()->FetchAllRows();
    QStringList rows;
    const QAbstractItemModel* model = grid->model();
    for (int row = 0; row < model->rowCount(); ++row)
    {
        QStringList cells;
        for (int column = 0; column < model->columnCount(); ++column)
            cells << model->index(row, column).data().toString();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// A fixed dialog has a close box but no minimize or maximize box, and a minimum size equal to its
// maximum, so it cannot be resized.
bool IsFixedDialog(const QWidget* form)
{
    const Qt::WindowFlags flags = form->windowFlags();
    return flags.testFlag(Qt::Dialog) && flags.testFlag(Qt::WindowCloseButtonHint) &&
           !flags.testFlag(Qt::WindowMinimizeButtonHint) && !flags.testFlag(Qt::WindowMaximizeButtonHint) &&
           form->minimumSize() == form->maximumSize();
}

// Writes both values through SaveParam between OpenRegistry and CloseRegistry.
void StoreSettings(const QString& user, const QString& password)
{
    OpenRegistry();
    SaveParam(QStringLiteral("SMS_Username"), user, QString(), true, false);
    SaveParam(QStringLiteral("SMS_Password"), password, QString(), true, false);
    CloseRegistry();
}

const char* const kCustomerInsert =
    "INSERT INTO Customer (CustomerID, FirstName, LastName, Cell) VALUES (:ID, :First, :Last, :Cell)";

} // namespace

class TestSMSDialogs : public QObject
{
    Q_OBJECT

private slots:
    // Each part holds 160 characters, and the counter shows what is left in the current part and
    // the number of that part. For example, 161 characters fill part 1, leaving 1 in part 2, so
    // 159(2). A line break counts two: "a\nb" is 1+2+1 = 4, leaving 156. Seventy-nine breaks make
    // 158, and "ab" brings this to 160, which starts part 2.
    void counterCountsPartsOf160_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("counter");
        QTest::newRow("empty") << ""
                               << "Message: 160(1)";
        QTest::newRow("one character") << "a"
                                       << "Message: 159(1)";
        QTest::newRow("159") << QString(159, 'x') << "Message: 1(1)";
        QTest::newRow("160 starts the second part") << QString(160, 'x') << "Message: 160(2)";
        QTest::newRow("161") << QString(161, 'x') << "Message: 159(2)";
        QTest::newRow("320") << QString(320, 'x') << "Message: 160(3)";
        QTest::newRow("a line break counts two") << "a\nb"
                                                 << "Message: 156(1)";
        QTest::newRow("line breaks reach the next part") << QString(79, '\n') + "ab"
                                                         << "Message: 160(2)";
        QTest::newRow("non-ASCII letters count one each") << QString::fromUtf8("äöü") << "Message: 157(1)";
    }
    void counterCountsPartsOf160()
    {
        QFETCH(QString, message);
        QFETCH(QString, counter);
        TfrmSMS form(nullptr);
        // FormShow runs first; the counter then follows the text each time it changes.
        form.FormShow();
        form.edtrMessage->setPlainText(message);
        QCOMPARE(form.lblCounter->text(), counter);
    }

    void sendDialogLayout()
    {
        TfrmSMS form(nullptr);
        QCOMPARE(form.Caption(), QString("Send SMS"));
        QCOMPARE(form.btnTo->text(), QString("&To:"));
        QVERIFY(form.btnTo->autoRaise());
        QCOMPARE(form.btnTo->focusPolicy(), Qt::NoFocus);
        QCOMPARE(form.btnSend->text(), QString("&Send"));
        QCOMPARE(form.btnCancel->text(), QString("&Cancel"));
        QCOMPARE(form.edtTo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.edtTo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.edtrMessage->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(form.edtrMessage->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(form.Position(), poOwnerFormCenter);
        form.show();
        QVERIFY(IsFixedDialog(&form));
        // btnTo takes no focus, so the chain runs from the message straight through the two
        // buttons and back to edtTo.
        QCOMPARE(TabChain(form.edtTo, 5),
                 QStringList({"edtTo", "edtrMessage", "btnSend", "btnCancel", "edtTo"}));
    }

    // Through the main window's hidden menu and the real modal loops: typing counts, the recipients list
    // fills nothing in, and what was typed goes with the dialog.
    void sendComposesAndSendsNothing()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // C1 is the only customer, so the recipients list must show exactly one row.
                MainWindowRun::Insert(kCustomerInsert, {"C1", "Zed", "Zulu", "0821111111"});
                ScriptedDialogs& dialogs = run.program.dialogs;
                QString shownCounter, afterTyping, afterBreak;
                QStringList listed;
                QString toAfterRecipients;
                QWidget* owner = nullptr;
                TModalResult recipientsResult = mrNone;
                // The send dialog's script is queued first; its click on To opens the recipients
                // list inside it, which takes the second script.
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& sms = dynamic_cast<TfrmSMS&>(form);
                        owner = sms.parentWidget();
                        shownCounter = sms.lblCounter->text();
                        QTest::keyClicks(sms.edtTo, QStringLiteral("0821111111"));
                        QTest::keyClicks(sms.edtrMessage, QStringLiteral("a"));
                        afterTyping = sms.lblCounter->text();
                        // A Return and a "b" add 2 + 1 characters to the one already typed: 160 -
                        // 4 = 156.
                        QTest::keyClick(sms.edtrMessage, Qt::Key_Return);
                        QTest::keyClicks(sms.edtrMessage, QStringLiteral("b"));
                        afterBreak = sms.lblCounter->text();
                        Click(sms.btnTo);
                        toAfterRecipients = sms.edtTo->toPlainText();
                        Click(sms.btnSend);
                    });
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& recipients = dynamic_cast<TfrmRecipients&>(form);
                        listed = GridRows(recipients.DBAdvGrid1);
                        Click(recipients.btnDone);
                        recipientsResult = recipients.ModalResult();
                    });
                QVERIFY(frmMain->actSMSSend->Execute());
                QCOMPARE(dialogs.modalForms, QStringList({"TfrmSMS", "TfrmRecipients"}));
                QCOMPARE(owner, static_cast<QWidget*>(frmMain));
                QCOMPARE(shownCounter, QString("Message: 160(1)"));
                QCOMPARE(afterTyping, QString("Message: 159(1)"));
                QCOMPARE(afterBreak, QString("Message: 156(1)"));
                QCOMPARE(listed, QStringList({"Zed|0821111111"}));
                QCOMPARE(recipientsResult, mrOk);
                QCOMPARE(toAfterRecipients, QString("0821111111"));
                // Sending shows no message box of any kind.
                QCOMPARE(dialogs.texts(), QStringList());
                // The send dialog no longer exists under the main window once its action returns.
                QVERIFY(frmMain->findChildren<TfrmSMS*>().isEmpty());

                // A new dialog starts afresh.
                QString message = QStringLiteral("<not shown>");
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& sms = dynamic_cast<TfrmSMS&>(form);
                        // The three texts are joined, so any text carried over from the first
                        // dialog would stand before the counter.
                        message = sms.edtrMessage->toPlainText() + sms.edtTo->toPlainText() +
                                  sms.lblCounter->text();
                        Click(sms.btnCancel);
                    });
                QVERIFY(frmMain->actSMSSend->Execute());
                QCOMPARE(message, QString("Message: 160(1)"));
            }));
    }

    // The SMS menu is hidden and its actions have no shortcut, yet they are enabled, so they can
    // still run through Execute, as the other tests do.
    void smsMenuStaysHiddenWithoutShortcuts()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                QCOMPARE(frmMain->SMS1->title(), QString("&SMS"));
                QVERIFY(!frmMain->SMS1->menuAction()->isVisible());
                QStringList captions;
                for (const QAction* item : frmMain->SMS1->actions())
                    captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
                QCOMPARE(captions, QStringList({"Send", "-", "Status", "Settings"}));
                for (TAction* action : {frmMain->actSMSSend, frmMain->actSMSStatus, frmMain->actSMSSettings})
                {
                    QCOMPARE(action->Category(), QString("SMS"));
                    QVERIFY(action->ShortCut().isEmpty());
                    QCOMPARE(action->Hint(), QString());
                    QVERIFY(action->isEnabled());
                }
            }));
    }

    void recipientsListCustomersWithACellNumberByFirstName()
    {
        DataModuleFixture f;
        // C3's empty cell and C4's null cell are both left out, since neither passes CELL <> '' in
        // SQL; the rest come sorted by first name: Anna, Mia, Zed.
        const QList<QVariantList> customers = {
            {"C1", "Zed", "Zulu", "0821111111"}, {"C2", "Anna", "Ames", "0832222222"},
            {"C3", "Bob", "Blank", ""},          {"C4", "Carl", "Null", QVariant()},
            {"C5", "Mia", "Moss", "0843333333"},
        };
        for (const QVariantList& customer : customers)
            f.exec(kCustomerInsert, customer);
        ScriptedDialogs dialogs;
        TfrmRecipients recipients(nullptr);
        QStringList listed, afterButtons;
        int chosen = -1;
        bool stillOpen = false;
        // Selecting a row, clicking both arrow buttons and typing in the search field change
        // neither grid: the second grid stays empty, the first lists the same rows, and the dialog
        // stays open until Done.
        dialogs.modalScripts.enqueue(
            [&](TForm&)
            {
                listed = GridRows(recipients.DBAdvGrid1);
                recipients.DBAdvGrid1->selectRow(1);
                Click(recipients.btnSelect);
                Click(recipients.btnUnselect);
                QTest::keyClicks(recipients.edtSearch, QStringLiteral("Zed"));
                stillOpen = recipients.ModalResult() == mrNone;
                chosen = recipients.DBAdvGrid2->rowCount();
                afterButtons = GridRows(recipients.DBAdvGrid1);
                Click(recipients.btnDone);
            });
        QCOMPARE(recipients.ShowModal(), mrOk);
        QCOMPARE(listed, QStringList({"Anna|0832222222", "Mia|0843333333", "Zed|0821111111"}));
        QVERIFY(stillOpen);
        QCOMPARE(chosen, 0);
        QCOMPARE(afterButtons, listed);
        QCOMPARE(recipients.sqlContacts->SQL(),
                 QStringList({"SELECT * FROM CUSTOMER", "WHERE CELL <> ''", "ORDER BY FirstName"}));
    }

    void recipientsLayout()
    {
        TfrmRecipients recipients(nullptr);
        QCOMPARE(recipients.Caption(), QString("Recipients"));
        QCOMPARE(recipients.pnlLeft->Caption(), QString("<B>Contacts Directory</B>"));
        QVERIFY(recipients.pnlRight->Caption().contains(QLatin1String("<B>Selected</B>")));
        QVERIFY(recipients.pnlRight->CaptionText().contains(QLatin1String("<hr />")));
        QCOMPARE(recipients.pnlLeft->width(), 185);
        QCOMPARE(recipients.DBAdvGrid1->model()->columnCount(), 2);
        QVERIFY(recipients.DBAdvGrid1->horizontalHeader()->isHidden());
        QVERIFY(recipients.DBAdvGrid1->verticalHeader()->isHidden());
        QCOMPARE(recipients.DBAdvGrid1->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(recipients.DBAdvGrid1->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(recipients.DBAdvGrid1->horizontalHeader()->sectionResizeMode(1), QHeaderView::Stretch);
        QCOMPARE(recipients.DBAdvGrid2->columnCount(), 2);
        QCOMPARE(recipients.DBAdvGrid2->rowCount(), 0);
        QVERIFY(!recipients.DBAdvGrid2->horizontalHeader()->isHidden());
        QCOMPARE(recipients.btnSelect->text(), QString("->"));
        QCOMPARE(recipients.btnUnselect->text(), QString("<-"));
        QCOMPARE(recipients.btnCancel->text(), QString("&Cancel"));
        QCOMPARE(recipients.btnDone->text(), QString("&Done"));
        QCOMPARE(recipients.Position(), poOwnerFormCenter);
        recipients.show();
        QVERIFY(IsFixedDialog(&recipients));
    }

    void recipientsOpenCentredOnTheSendDialog()
    {
        TfrmSMS sms(nullptr);
        // With room around it: a dialog is never placed past the screen's edges.
        sms.move(300, 200);
        sms.Show();
        TfrmRecipients recipients(&sms);
        recipients.Show();
        const QPoint offset = recipients.frameGeometry().center() - sms.frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 4, qPrintable(QString("%1,%2").arg(offset.x()).arg(offset.y())));
    }

    // The contacts cannot be opened: the error box shows why, the list does not appear and the send
    // dialog goes on.
    void recipientsThatCannotOpenShowTheErrorAndStayAway()
    {
        // The folder holds no tables, so the contacts list fails to open.
        DataModuleFixture f(DataModuleFixture::EmptyFolder);
        ScriptedDialogs dialogs;
        // The error box runs an event loop of its own, as a real box would.
        dialogs.boxesRunEventLoop = true;
        TfrmSMS sms(nullptr);
        bool stillOpen = false;
        int recipientsLeft = -1;
        dialogs.modalScripts.enqueue(
            [&](TForm&)
            {
                Click(sms.btnTo);
                stillOpen = sms.ModalResult() == mrNone && sms.isVisible();
                recipientsLeft = int(sms.findChildren<TfrmRecipients*>().size());
                Click(sms.btnCancel);
            });
        QCOMPARE(sms.ShowModal(), mrCancel);
        // TfrmRecipients is listed because its modal showing was begun, although it never appears.
        QCOMPARE(dialogs.modalForms, QStringList({"TfrmSMS", "TfrmRecipients"}));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY2(dialogs.shown[0].text.startsWith("Error activating dataset:\r\n\r\n"),
                 qPrintable(dialogs.shown[0].text));
        QCOMPARE(dialogs.shown[0].type, mtError);
        QVERIFY(stillOpen);
        // No recipients form is left under the send dialog after the failure.
        QCOMPARE(recipientsLeft, 0);
    }

    void statusBoxShowsFixedTexts()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                // Whatever is stored, the box says the same.
                StoreSettings(QStringLiteral("user"), QStringLiteral("pw"));
                QString caption, text;
                QStringList visibleButtons;
                bool isDefault = false;
                QWidget* owner = nullptr;
                QSize size;
                TPosition position = poDesigned;
                TModalResult result = mrNone;
                run.program.dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& box = dynamic_cast<THTMLDialog&>(form);
                        caption = box.Caption();
                        text = box.lblText->html();
                        for (QPushButton* button : {box.btnLeft, box.btnCenter, box.btnRight})
                        {
                            if (button->isVisible())
                                visibleButtons << button->text();
                        }
                        isDefault = box.btnCenter->isDefault();
                        owner = box.parentWidget();
                        size = box.size();
                        position = box.Position();
                        Click(box.btnCenter);
                        result = box.ModalResult();
                    });
                QVERIFY(frmMain->actSMSStatus->Execute());
                QCOMPARE(caption, QString("SMS Status"));
                // The text is the same whatever the stored settings: connection Not Active and
                // credits Unknown.
                QCOMPARE(text, QString("<B>Connection: </B>Not Active<BR>\r\n<B>Credits: </B>Unknown"));
                QCOMPARE(visibleButtons, QStringList({"&Ok"}));
                QVERIFY(isDefault);
                QCOMPARE(owner, static_cast<QWidget*>(frmMain));
                QVERIFY(size.width() >= 180 && size.height() >= 90);
                // The box is centred on the screen, unlike the SMS dialogs, which are placed at
                // the centre of their owner.
                QCOMPARE(position, poScreenCenter);
                QCOMPARE(result, mrOk);
                QVERIFY(frmMain->findChildren<THTMLDialog*>().isEmpty());
            }));
    }

    // A new profile has no key of the program yet: the dialog opens empty and OK stores both values
    // encrypted; the next opening shows them.
    void settingsStartEmptyAndAreStoredEncrypted()
    {
        MainWindowRun run;
        QVERIFY(run.Run(
            [&]
            {
                ScriptedDialogs& dialogs = run.program.dialogs;
                QStringList shownFirst, shownSecond;
                QString maskedPassword;
                // Starting from a non-null value means that the null checked later can only have
                // come from the script.
                QWidget* owner = reinterpret_cast<QWidget*>(1);
                const QString password = QString::fromUtf8("p@ss wörd 7");
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& settings = dynamic_cast<TfrmSMSSettings&>(form);
                        owner = settings.parentWidget();
                        shownFirst << settings.edtUsername->text() << settings.edtPassword->text();
                        QTest::keyClicks(settings.edtUsername, QStringLiteral("shop-user"));
                        // The password is sent one key event per character, each carrying its text
                        // with no key code, so the space and "ö" reach the field as typed.
                        for (const QChar c : password)
                            QTest::sendKeyEvent(QTest::Click, settings.edtPassword, Qt::Key_unknown,
                                                QString(c), Qt::NoModifier);
                        maskedPassword = settings.edtPassword->displayText();
                        Click(settings.btnOK);
                    });
                dialogs.modalScripts.enqueue(
                    [&](TForm& form)
                    {
                        auto& settings = dynamic_cast<TfrmSMSSettings&>(form);
                        shownSecond << settings.edtUsername->text() << settings.edtPassword->text();
                        Click(settings.btnCancel);
                    });
                // Before the first opening the profile has no key of the program.
                QCOMPARE(RawValue(QStringLiteral("SMS_Username")), QString("<no key>"));
                QVERIFY(frmMain->actSMSSettings->Execute());
                QVERIFY(frmMain->actSMSSettings->Execute());
                QCOMPARE(dialogs.texts(), QStringList());
                // The settings dialog is opened without an owner, unlike the send dialog and the
                // status box, whose owner is the main window.
                QCOMPARE(owner, nullptr);
                QCOMPARE(shownFirst, QStringList({"", ""}));
                QCOMPARE(maskedPassword, QString(password.size(), '*'));
                QCOMPARE(shownSecond, QStringList({"shop-user", password}));

                const QString user = RawValue(QStringLiteral("SMS_Username"));
                const QString pass = RawValue(QStringLiteral("SMS_Password"));
                for (const QString& raw : {user, pass})
                    QVERIFY2(QRegularExpression("^([0-9A-F]{16})+$").match(raw).hasMatch(), qPrintable(raw));
                QCOMPARE(Decrypted(user), QString("shop-user"));
                QCOMPARE(Decrypted(pass), password);
                QFile hive(TRegistry::HiveFile(HKEY_CURRENT_USER));
                QVERIFY(hive.open(QIODevice::ReadOnly));
                // The hive file as a whole must not hold the password as plain text.
                QVERIFY(!QString::fromUtf8(hive.readAll()).contains(password));
            }));
    }

    void settingsClosedWithoutOkKeepTheStoredValues_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::newRow("Cancel") << "cancel";
        QTest::newRow("close box") << "close box";
    }
    // Whether Cancel or the close box ends it, the edits are dropped and both raw values stay as
    // they were.
    void settingsClosedWithoutOkKeepTheStoredValues()
    {
        QFETCH(QString, closing);
        TempProgramFolder folder;
        StoreSettings(QStringLiteral("kept user"), QStringLiteral("kept password"));
        const QString user = RawValue(QStringLiteral("SMS_Username"));
        const QString pass = RawValue(QStringLiteral("SMS_Password"));
        ScriptedDialogs dialogs;
        dialogs.modalScripts.enqueue(
            [&](TForm& form)
            {
                auto& settings = dynamic_cast<TfrmSMSSettings&>(form);
                settings.edtUsername->setText(QStringLiteral("changed"));
                settings.edtPassword->clear();
                if (closing == QLatin1String("cancel"))
                    Click(settings.btnCancel);
                else
                    settings.close();
            });
        EditSMSSettings();
        QCOMPARE(dialogs.modalForms, QStringList({"TfrmSMSSettings"}));
        QCOMPARE(RawValue(QStringLiteral("SMS_Username")), user);
        QCOMPARE(RawValue(QStringLiteral("SMS_Password")), pass);
    }

    // After the password is cleared and OK is pressed, the password is stored as an empty string,
    // while the user name is stored again and decrypts to "user".
    void settingsOkWithAnEmptyPasswordStoresItEmpty()
    {
        TempProgramFolder folder;
        StoreSettings(QStringLiteral("user"), QStringLiteral("old password"));
        ScriptedDialogs dialogs;
        dialogs.modalScripts.enqueue(
            [&](TForm& form)
            {
                auto& settings = dynamic_cast<TfrmSMSSettings&>(form);
                settings.edtPassword->clear();
                Click(settings.btnOK);
            });
        EditSMSSettings();
        QCOMPARE(RawValue(QStringLiteral("SMS_Password")), QString());
        QCOMPARE(Decrypted(RawValue(QStringLiteral("SMS_Username"))), QString("user"));
    }

    // A store that cannot be read: the error reaches the caller, no dialog shows, and the store is closed.
    void settingsThatCannotBeReadReachTheCaller()
    {
        TempProgramFolder folder;
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(kRegistryBaseKey, true));
            // An integer where a string is expected makes the load of SMS_Username fail.
            registry.WriteInteger(QStringLiteral("SMS_Username"), 5);
        }
        ScriptedDialogs dialogs;
        // The error is thrown before any dialog is shown.
        QCOMPARE(CaughtMessage([] { EditSMSSettings(); }), QString("Invalid data type for 'SMS_Username'"));
        QCOMPARE(dialogs.modalForms, QStringList());
        // Loading a value on its own afterwards fails to create the registry object, which shows
        // that the failed load left the registry closed.
        QCOMPARE(CaughtMessage([] { LoadParam(QStringLiteral("SMS_Password"), QString(), true, false); }),
                 QString("Unable to load parameter 'SMS_Password' from the registry.\r\n"
                         "Unable to create registry object."));
    }

    void settingsDialogLayout()
    {
        TfrmSMSSettings settings(nullptr);
        QCOMPARE(settings.Caption(), QString("SMS Settings"));
        const QList<QLabel*> labels = settings.findChildren<QLabel*>();
        QStringList captions;
        for (const QLabel* label : labels)
            captions << label->text() + QLatin1Char('>') + label->buddy()->objectName();
        captions.sort();
        QCOMPARE(captions, QStringList({"Password>edtPassword", "Username>edtUsername"}));
        QCOMPARE(settings.edtPassword->echoMode(), QLineEdit::Password);
        QCOMPARE(settings.btnOK->text(), QString("&OK"));
        QCOMPARE(settings.btnCancel->text(), QString("&Cancel"));
        QCOMPARE(settings.Position(), poOwnerFormCenter);
        settings.show();
        QVERIFY(IsFixedDialog(&settings));
        QCOMPARE(TabChain(settings.edtUsername, 5),
                 QStringList({"edtUsername", "edtPassword", "btnOK", "btnCancel", "edtUsername"}));
        // The password never leaves its field in the clear.
        settings.edtPassword->setText(QStringLiteral("secret"));
        QCOMPARE(settings.edtPassword->displayText(), QString("******"));
        settings.edtPassword->selectAll();
        // The password field is in Password echo mode, so copying from it does not put the text on
        // the clipboard.
        settings.edtPassword->copy();
        QVERIFY(QGuiApplication::clipboard()->text() != QString("secret"));
    }
};

QTEST_MAIN(TestSMSDialogs)
#include "tst_smsdialogs.moc"
