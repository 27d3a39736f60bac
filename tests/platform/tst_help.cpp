/*
 * Tests the help layer. THtmlHelp turns keywords and context numbers into page URLs inside a help
 * folder and reads popup texts. HelpContext, TWhatsThis and the right-click menu route a control's
 * context to the current IHelpService. HelpFolder writes a context map and a popup file into a
 * temporary directory and points a THtmlHelp at it. HelpWindow sets out three controls side by
 * side plus one in a separate window, with a RecordingHelp installed so that requests appear as
 * strings like "popup:3".
 */
#include "platform/sys/Help.h"
#include "platform/ui/Application.h"
#include "platform/ui/HelpContext.h"
#include "support/RecordingServices.h"
#include "support/RightClick.h"

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

namespace
{

// A help folder with a context map and popups.
struct HelpFolder
{
    HelpFolder()
    {
        // The map mixes a comment line, a blank line, extra spaces between fields and a line with
        // three fields; contextPages expects contexts 1 and 2 to resolve and 3 to fall back to
        // index.html.
        Write("contexts.txt", "# context  page\n"
                              "1 main.html\n"
                              "\n"
                              "2   main.html#navigation\n"
                              "x other.html\n"
                              "3 one.html two.html\n");
        // Topic 2 spans two lines, the second with leading spaces, and popups expects them joined
        // by one space; topic 11 has a heading but no text.
        Write("CSHelp.txt", ".topic 1\n"
                            "The main window.\n"
                            ".topic 2\n"
                            "The navigation tree:\n"
                            "  click a line.\n"
                            ".topic 11\n");
        help.SetFolder(dir.path());
    }
    void Write(const char* name, const QByteArray& content) const
    {
        QFile file(dir.path() + QLatin1Char('/') + QLatin1String(name));
        // QVERIFY inside this void helper records a failure and returns from Write only, so the
        // constructor carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QUrl Page(const QString& page, const QString& fragment = QString()) const
    {
        // The fragment is set only when given, so "main.html" and "main.html#navigation" compare
        // as different URLs.
        QUrl url = QUrl::fromLocalFile(dir.path() + QLatin1Char('/') + page);
        if (!fragment.isEmpty())
            url.setFragment(fragment);
        return url;
    }

    QTemporaryDir dir;
    THtmlHelp help;
};

// A window answering What's This: a control inheriting the window's context, one with its own and an edit,
// side by side; and a control of another window.
struct HelpWindow
{
    HelpWindow()
    {
        window.resize(300, 100);
        plain->setGeometry(0, 0, 100, 30);
        panel->setGeometry(100, 0, 100, 30);
        edit->setGeometry(200, 0, 100, 30);
        SetHelpContext(&window, 1);
        SetHelpContext(panel, 3);
        SetHelpContext(&other, 7);
    }
    // Members are built in declaration order: the application exists before any widget, and window
    // and other exist before the labels created in them. Teardown runs in reverse, so the widgets
    // go before the help recorder and the application.
    TApplication application;
    RecordingHelp help;
    QWidget window;
    QLabel* plain = new QLabel(&window);
    QLabel* panel = new QLabel(&window);
    QLineEdit* edit = new QLineEdit(&window);
    QWidget other;
    QLabel* foreign = new QLabel(&other);
    // Only window is handed to TWhatsThis, and the tests expect nothing for the foreign label even
    // though other has context 7.
    TWhatsThis whatsThis{&window};
};

} // namespace

class TestHelp : public QObject
{
    Q_OBJECT

private slots:
    void theFolderEndsInASlash()
    {
        THtmlHelp help(QStringLiteral("/opt/brenwick/help"));
        // A trailing slash is added to the folder, and the contents page is index.html inside it.
        QCOMPARE(help.Folder(), QString("/opt/brenwick/help/"));
        QCOMPARE(help.ContentsUrl(), QUrl::fromLocalFile("/opt/brenwick/help/index.html"));
    }

    void keywordLookUps_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<QString>("fragment");
        // An empty or blank keyword gives keywords.html with no fragment. Otherwise the fragment
        // is the keyword lower-cased with each other character turned into a hyphen, so "What's
        // This?" becomes what, hyphen, s, hyphen, this, hyphen: "what-s-this-".
        QTest::newRow("empty: the index at its top") << ""
                                                     << "";
        QTest::newRow("blank") << "   "
                               << "";
        QTest::newRow("one word") << "Toolbars"
                                  << "toolbars";
        QTest::newRow("words and marks") << "What's This?"
                                         << "what-s-this-";
    }
    void keywordLookUps()
    {
        QFETCH(QString, keyword);
        QFETCH(QString, fragment);
        HelpFolder folder;
        QCOMPARE(folder.help.IndexUrl(keyword), folder.Page("keywords.html", fragment));
    }

    void contextPages_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("a page") << 1 << "main.html"
                                << "";
        QTest::newRow("a page at an anchor") << 2 << "main.html"
                                             << "navigation";
        // Context 3 is in the map, but its line has three fields and is skipped. It falls back to
        // the contents page, as do 18, which has no line, and 0.
        QTest::newRow("a malformed line is skipped") << 3 << "index.html"
                                                     << "";
        QTest::newRow("no page of its own") << 18 << "index.html"
                                            << "";
        QTest::newRow("no context") << 0 << "index.html"
                                    << "";
    }
    void contextPages()
    {
        QFETCH(int, context);
        QFETCH(QString, page);
        QFETCH(QString, fragment);
        HelpFolder folder;
        QCOMPARE(folder.help.ContextUrl(context), folder.Page(page, fragment));
    }

    void popups_data()
    {
        QTest::addColumn<int>("context");
        QTest::addColumn<QString>("text");
        QTest::newRow("one line") << 1 << "The main window.";
        QTest::newRow("lines joined") << 2 << "The navigation tree: click a line.";
        QTest::newRow("an empty topic") << 11 << "";
        QTest::newRow("no topic") << 12 << "";
    }
    void popups()
    {
        QFETCH(int, context);
        QFETCH(QString, text);
        HelpFolder folder;
        QCOMPARE(folder.help.PopupText(context), text);
    }

    void aFolderWithoutItsFiles()
    {
        QTemporaryDir empty;
        THtmlHelp help(empty.path());
        // With neither file present, a context gives the contents page and a popup gives an empty
        // string.
        QCOMPARE(help.ContextUrl(2), help.ContentsUrl());
        QCOMPARE(help.PopupText(2), QString());
    }

    void thePagesOpenThroughTheShell()
    {
        HelpFolder folder;
        RecordingShell shell;
        folder.help.ShowContents();
        folder.help.KeywordLookup(QString());
        folder.help.ShowContext(2);
        // RecordingShell keeps every opened URL in call order. Contents, an empty keyword lookup
        // and context 2 open index.html, keywords.html and main.html#navigation.
        QCOMPARE(shell.opened, QList<QUrl>({folder.Page("index.html"), folder.Page("keywords.html"),
                                            folder.Page("main.html", "navigation")}));
    }

    void aTestReplacesTheService()
    {
        // HelpService is ProgramHelp by default. A RecordingHelp takes its place while it lives,
        // and the default comes back once it is destroyed at the end of the inner block.
        QCOMPARE(&HelpService(), static_cast<IHelpService*>(&ProgramHelp()));
        {
            RecordingHelp recording;
            QCOMPARE(&HelpService(), static_cast<IHelpService*>(&recording));
        }
        QCOMPARE(&HelpService(), static_cast<IHelpService*>(&ProgramHelp()));
    }

    void controlsHaveTheirParentsContext()
    {
        QWidget window;
        auto* panel = new QWidget(&window);
        auto* label = new QLabel(panel);
        SetHelpContext(&window, 1);
        // HelpContext uses the nearest context set on the widget or its ancestors. OwnHelpContext
        // reports only the widget's own, where 0 means none. A widget with none in its whole chain
        // gives 0.
        QCOMPARE(HelpContext(label), 1);
        SetHelpContext(panel, 3);
        QCOMPARE(HelpContext(label), 3);
        QCOMPARE(OwnHelpContext(label), 0);
        SetHelpContext(label, 11);
        QCOMPARE(HelpContext(label), 11);
        QWidget alone;
        QCOMPARE(HelpContext(&alone), 0);
    }

    void whatsThisShowsThePopupOfTheControlsContext_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("a control with a context") << 1 << QStringList{"popup:3"};
        QTest::newRow("a control inheriting the window's") << 0 << QStringList{"popup:1"};
        QTest::newRow("a control of another window") << 2 << QStringList{};
    }
    void whatsThisShowsThePopupOfTheControlsContext()
    {
        QFETCH(int, clicked);
        QFETCH(QStringList, requests);
        HelpWindow f;
        // Row numbers index this list: 0 is the label inheriting context 1, 1 the label with
        // context 3, and 2 the label in the other window.
        QWidget* target = QList<QWidget*>{f.plain, f.panel, f.foreign}.at(clicked);
        QHelpEvent query(QEvent::QueryWhatsThis, QPoint(1, 1), QPoint(1, 1));
        // The query starts ignored, so isAccepted afterwards shows whether a handler claimed it;
        // it must do so exactly when a popup request is expected.
        query.ignore();
        QCoreApplication::sendEvent(target, &query);
        QCOMPARE(query.isAccepted(), !requests.isEmpty());
        QHelpEvent event(QEvent::WhatsThis, QPoint(1, 1), QPoint(5, 5));
        // The WhatsThis event asks for the popup, which is recorded as "popup:" followed by the
        // context the control resolves to.
        QCoreApplication::sendEvent(target, &event);
        QCOMPARE(f.help.requests, requests);
    }

    // A right click on a control that has no menu of its own offers "What's this?", which shows the popup of
    // the control's context; a control with a menu of its own keeps it.
    void aRightClickOffersWhatsThis_data()
    {
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QString>("menu"); // the first item of the menu that came up; empty: none
        QTest::addColumn<bool>("choose");
        QTest::addColumn<QStringList>("requests");
        QTest::newRow("a control with a context, chosen")
            << 1 << "What's this?" << true << QStringList{"popup:3"};
        QTest::newRow("a control inheriting the window's, chosen")
            << 0 << "What's this?" << true << QStringList{"popup:1"};
        QTest::newRow("menu left without a choice") << 1 << "What's this?" << false << QStringList{};
        QTest::newRow("an edit keeps its own menu") << 2 << "&Undo" << false << QStringList{};
        QTest::newRow("a control of another window") << 3 << "" << false << QStringList{};
    }
    void aRightClickOffersWhatsThis()
    {
        QFETCH(int, clicked);
        QFETCH(QString, menu);
        QFETCH(bool, choose);
        QFETCH(QStringList, requests);
        HelpWindow f;
        // Here 2 is the edit and 3 the other window's label, unlike the list in the What's This
        // test.
        QWidget* target = QList<QWidget*>{f.plain, f.panel, f.edit, f.foreign}.at(clicked);
        const QString shown = RightClick(target, choose);
        // An edit's own items carry their shortcuts after the caption.
        QCOMPARE(shown.left(menu.size()), menu);
        // The prefix check passes for any menu when the expected one is empty, so emptiness is
        // compared separately.
        QCOMPARE(shown.isEmpty(), menu.isEmpty());
        QCOMPARE(f.help.requests, requests);
    }
};

QTEST_MAIN(TestHelp)
#include "tst_help.moc"
