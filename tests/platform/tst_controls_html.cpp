/*
 * Checks HtmlToRichText, which turns a small upper-case tag set into the rich text Qt reads, and
 * ExpandFieldPlaceholders, which fills "<#Field>" placeholders from the current record. It also
 * checks THTMLabel, keyboard search in a THtmlTreeWidget whose captions carry tags, and
 * TDBHTMLabel, which re-expands its placeholders as the record changes. Conversion and expansion
 * are table-driven, with each "_data" slot feeding rows to the slot of the same name. Only tests
 * that need a record build a SampleTable, and cleanup drops it after each one.
 */
#include "platform/ui/HTMLabel.h"
#include "platform/ui/Html.h"
#include "platform/ui/HtmlItemDelegate.h"
#include "support/SampleTable.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>
#include <memory>

class TestControlsHtml : public QObject
{
    Q_OBJECT

private slots:
    // Dropping the table after every test means a row that edits or closes it cannot affect the
    // next row.
    void cleanup() { m_sample.reset(); }

    void smallHtmlBecomesRichText_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("rich");
        QTest::newRow("plain text") << "Workers"
                                    << "Workers";
        // Tag names come out lower case, whatever case they were written in.
        QTest::newRow("bold") << "<B>Workers</B>"
                              << "<b>Workers</b>";
        QTest::newRow("lower-case tags") << "<b>x</b>"
                                         << "<b>x</b>";
        QTest::newRow("mixed-case pair") << "<b>x</B>"
                                         << "<b>x</b>";
        QTest::newRow("italic and underline") << "<I>a</I><U>b</U>"
                                              << "<i>a</i><u>b</u>";
        // Every spelling of a line break becomes the self-closed "<br />".
        QTest::newRow("line breaks") << "a<BR>b<br>c<Br/>d"
                                     << "a<br />b<br />c<br />d";
        QTest::newRow("centred heading") << "<B><P align=\"center\">Workers</P></B>"
                                         << "<b><p align=\"center\">Workers</p></b>";
        // An unquoted attribute value is quoted on output.
        QTest::newRow("unquoted alignment") << "<P align=right>x</P>"
                                            << "<p align=\"right\">x</p>";
        // An alignment the converter does not know is dropped but the paragraph stays, and the
        // open paragraph is closed at the end.
        QTest::newRow("unknown alignment, left open") << "<P align=\"middle\">x"
                                                      << "<p>x</p>";
        QTest::newRow("font size in points") << "<FONT size=\"10\">Enter</FONT>"
                                             << "<span style=\"font-size:10pt\">Enter</span>";
        // Colour, size and family come out in that order whatever order the attributes had; face
        // wins over name, and the doubled blank between attributes is not carried over.
        QTest::newRow("font colour, size and face")
            << "<FONT color=\"#00759D\"  face=\"Arial\" size=\"18\" name=\"verdana\">M</FONT>"
            << "<span style=\"color:#00759D;font-size:18pt;font-family:'Arial'\">M</span>";
        QTest::newRow("font name without face") << "<FONT name=\"verdana\">v</FONT>"
                                                << "<span style=\"font-family:'verdana'\">v</span>";
        // A colour given by the class library's name is written as its CSS name.
        QTest::newRow("colour by its class library name") << "<FONT color=clRed>r</FONT>"
                                                          << "<span style=\"color:red\">r</span>";
        QTest::newRow("font without attributes") << "<FONT>f</FONT>"
                                                 << "<span>f</span>";
        QTest::newRow("nested") << "<B>a<I>b<U>c</U></I></B>"
                                << "<b>a<i>b<u>c</u></i></b>";
        QTest::newRow("crossed tags stay well formed") << "<B>a<I>b</B>c</I>"
                                                       << "<b>a<i>b</i></b><i>c</i>";
        // A closing tag with nothing open is dropped, and the text on both sides joins up.
        QTest::newRow("close without open") << "a</B>b"
                                            << "ab";
        // Tags left open are closed at the end, innermost first.
        QTest::newRow("left open") << "<B>a<I>b"
                                   << "<b>a<i>b</i></b>";
        QTest::newRow("unknown tags dropped, content kept") << "<SHAD>s</SHAD><IMG src=\"0\">i</IMG><Z>z</Z>"
                                                            << "siz";
        QTest::newRow("rule") << "<br><hr>"
                              << "<br /><hr />";
        // An indent of 16 becomes four non-breaking spaces before the text.
        QTest::newRow("indent") << "<IND x=\"16\">t"
                                << "&nbsp;&nbsp;&nbsp;&nbsp;t";
        QTest::newRow("link") << "<A href=\"mailto:a@b.c\">mail</A>"
                              << "<a href=\"mailto:a@b.c\">mail</a>";
        // Signs that do not form a tag are escaped as entities.
        QTest::newRow("bare signs are text") << "a < b & c > d"
                                             << "a &lt; b &amp; c &gt; d";
        // Entities already written are passed through untouched.
        QTest::newRow("entities kept") << "&amp; &lt; &#169; &#x41;"
                                       << "&amp; &lt; &#169; &#x41;";
        QTest::newRow("sign at the end") << "a <"
                                         << "a &lt;";
        // A placeholder that was never expanded is removed, and its text is not shown.
        QTest::newRow("placeholder left over") << "<#Name>x"
                                               << "x";
        QTest::newRow("empty") << ""
                               << "";
    }
    void smallHtmlBecomesRichText()
    {
        QFETCH(QString, html);
        QFETCH(QString, rich);
        QCOMPARE(HtmlToRichText(html), rich);
    }

    void richTextShowsAsWritten()
    {
        QTextDocument heading;
        // The converted text is parsed by QTextDocument to confirm Qt reads it the way the tags
        // intend.
        heading.setHtml(HtmlToRichText("<B><P align=\"center\">Workers</P></B>"));
        QTextBlock block = heading.begin();
        // Blocks before the paragraph may be empty, so the loop looks for the first block that
        // holds text.
        while (block.isValid() && block.text().isEmpty())
            block = block.next();
        QCOMPARE(block.text(), QString("Workers"));
        // Vertical flags are masked out so that only the horizontal alignment is compared.
        QCOMPARE(block.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(block.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));

        QTextDocument font;
        font.setHtml(HtmlToRichText("<FONT color=\"#00759D\" face=\"Arial\" size=\"18\">M</FONT> &amp; x"));
        const QTextCharFormat format = font.begin().begin().fragment().charFormat();
        QCOMPARE(format.foreground().color(), QColor("#00759D"));
        QCOMPARE(format.fontPointSize(), 18.0);
        QCOMPARE(format.fontFamilies().toStringList(), QStringList{"Arial"});
        // The entity is decoded in plain text, and the font markup adds no characters.
        QCOMPARE(font.toPlainText(), QString("M & x"));
    }

    void placeholdersTakeFieldValues_data()
    {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("text") << "<B>Name:</B> <#Name>"
                              << "<B>Name:</B> Kettle";
        // Field names match without regard to case.
        QTest::newRow("field name in any case") << "<#name>/<#NAME>"
                                                << "Kettle/Kettle";
        // A number comes out as its digits and a boolean as "True" or "False".
        QTest::newRow("number and boolean") << "<#Qty> <#Flag>"
                                            << "7 True";
        // An unknown field expands to nothing, and the brackets around it stay.
        QTest::newRow("unknown field") << "[<#Nothing>]"
                                       << "[]";
        // Tags other than placeholders are left as written; upper-casing them is the converter's
        // job, not the expander's.
        QTest::newRow("no placeholder") << "<B>x</B>"
                                        << "<B>x</B>";
        // Text between placeholders, including a double blank, is kept as it is.
        QTest::newRow("two in a row, double blank kept") << "<#Name>  <#Maker>"
                                                         << "Kettle  " + SampleTable::longMaker();
    }
    void placeholdersTakeFieldValues()
    {
        QFETCH(QString, html);
        QFETCH(QString, expanded);
        // Every row gets its own fresh table on the first record.
        m_sample = std::make_unique<SampleTable>();
        QCOMPARE(ExpandFieldPlaceholders(html, &m_sample->table()), expanded);
    }

    void placeholderValuesAreEscaped()
    {
        m_sample = std::make_unique<SampleTable>();
        m_sample->table().Edit();
        // The field value holds markup signs and a quote, to show that expansion cannot smuggle
        // tags in.
        m_sample->table().FieldByName("Name")->SetAsString("<b>&\"x");
        const QString expanded = ExpandFieldPlaceholders("<B><#Name></B>", &m_sample->table());
        QCOMPARE(expanded, QString("<B>&lt;b&gt;&amp;&quot;x</B>"));
        // The converter keeps the escaped entities, so the value shows as text inside the bold
        // tag.
        QCOMPARE(HtmlToRichText(expanded), QString("<b>&lt;b&gt;&amp;&quot;x</b>"));
    }

    void placeholdersWithoutARecordAreEmpty()
    {
        m_sample = std::make_unique<SampleTable>();
        // Expanding with no data set and with a closed table both leave the placeholder empty.
        QCOMPARE(ExpandFieldPlaceholders("a<#Name>b", nullptr), QString("ab"));
        m_sample->table().Close();
        QCOMPARE(ExpandFieldPlaceholders("a<#Name>b", &m_sample->table()), QString("ab"));
    }

    void htmlLabelShowsRichText()
    {
        THTMLabel label;
        // The spy is attached before the double click, so the count covers that one click only.
        QSignalSpy doubleClicks(&label, &THTMLabel::DblClick);
        label.setHtml("<B>Workers</B>");
        QCOMPARE(label.textFormat(), Qt::RichText);
        // The label holds the converted text, not the source passed to setHtml.
        QCOMPARE(label.text(), QString("<b>Workers</b>"));
        QTest::mouseDClick(&label, Qt::LeftButton);
        QCOMPARE(doubleClicks.count(), 1);
    }

    // Typing in a tree of captions selects a node by the text it shows, bold or not.
    void typingInATreeOfCaptionsFindsTheShownText_data()
    {
        // from is the shown text of the starting node, typed is the keys pressed, and selected is
        // the shown text expected afterwards.
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("selected");
        QTest::newRow("a bold node") << "Calls"
                                     << "W"
                                     << "Workers";
        QTest::newRow("letters that add up") << "Calls"
                                             << "cus"
                                             << "Customers";
        QTest::newRow("two words") << "Calls"
                                   << "se"
                                   << "Service Contracts";
        // The search starts after the current row, so "c" from Calls reaches its child Complete
        // before Customers.
        QTest::newRow("the next row first") << "Calls"
                                            << "c"
                                            << "Complete";
        // A second "c" moves on to the next row starting with c, skipping "Not complete".
        QTest::newRow("one letter again") << "Calls"
                                          << "cc"
                                          << "Complete but not Billed";
        // From the last row the search wraps round to the top.
        QTest::newRow("round past the end") << "Service Contracts"
                                            << "c"
                                            << "Calls";
        // When no row matches, the selection stays where it was.
        QTest::newRow("nothing starts so") << "Calls"
                                           << "x"
                                           << "Calls";
    }
    void typingInATreeOfCaptionsFindsTheShownText()
    {
        QFETCH(QString, from);
        QFETCH(QString, typed);
        QFETCH(QString, selected);
        THtmlTreeWidget tree;
        tree.setHeaderHidden(true);
        // The tree is the delegate's parent and so deletes it along with itself.
        tree.setItemDelegate(new THtmlItemDelegate(16, &tree));
        auto* calls = new QTreeWidgetItem(&tree, {"<b>Calls<b>"});
        for (const char* child : {"New", "Complete", "Not complete", "Complete but not Billed"})
            new QTreeWidgetItem(calls, {child});
        for (const char* root : {"<b>Customers</b>", "<b>Workers</b>", "<b>Service Contracts</b>"})
            new QTreeWidgetItem(&tree, {root});
        // Expanding puts the child rows among the rows the search can visit.
        tree.expandAll();
        // shown strips every tag, giving the text the user sees; a null item yields an empty
        // string so the comparison fails instead of crashing.
        const auto shown = [](const QTreeWidgetItem* item)
        { return item ? item->text(0).remove(QRegularExpression("<[^>]*>")) : QString(); };
        for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        {
            if (shown(*it) == from)
                tree.setCurrentItem(*it);
        }
        // The tree is shown and given focus so the key clicks reach it.
        tree.show();
        tree.setFocus();
        // This first confirms that the starting row was found and selected.
        QCOMPARE(shown(tree.currentItem()), from);
        QTest::keyClicks(&tree, typed);
        QCOMPARE(shown(tree.currentItem()), selected);
    }

    void dataAwareLabelFollowsTheRecord()
    {
        m_sample = std::make_unique<SampleTable>();
        TDBHTMLabel label;
        label.setHtml("<B>Name:</B> <#Name>");
        label.setDataSource(&m_sample->source());
        // Binding alone fills the label from the current record.
        QCOMPARE(label.text(), QString("<b>Name:</b> Kettle"));
        m_sample->go("G2");
        // Moving to another record refreshes the label.
        QCOMPARE(label.text(), QString("<b>Name:</b> Toaster"));
        m_sample->table().Edit();
        m_sample->table().FieldByName("Name")->SetAsString("A & B");
        // An edit shows at once, before any post, with the ampersand escaped.
        QCOMPARE(label.text(), QString("<b>Name:</b> A &amp; B"));
        m_sample->table().Cancel();
        m_sample->table().Close();
        // Once the table is closed the placeholder expands to nothing, while the fixed text stays.
        QCOMPARE(label.text(), QString("<b>Name:</b> "));
    }

private:
    std::unique_ptr<SampleTable> m_sample;
};

QTEST_MAIN(TestControlsHtml)
#include "tst_controls_html.moc"
