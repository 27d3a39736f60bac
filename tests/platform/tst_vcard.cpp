// The vCard reader and the address book over it: cards as address books, phones and web mail write
// them, read into the contact properties the import takes.
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCard.h"

#include <QTemporaryDir>
#include <QtTest>

namespace
{

// One entry as ReadBook returns it. It holds the object type that OpenEntry reported and the
// entry's PT_STRING8 properties keyed by their full tag; properties of any other type are not
// kept.
struct ContactProps
{
    // Filled through OpenEntry's out parameter. The rows expect MAPI_MAILUSER for a person or
    // company and MAPI_DISTLIST for a KIND:group card.
    ULONG objectType = 0;
    // contacts() reads this with value(), so a tag the entry lacks reads as an empty string, the
    // same as the "" cells in the expected lists.
    QMap<ULONG, QString> texts;
};

// Every entry of the address book in `file`, as its contents table and its entries give them.
QList<ContactProps> ReadBook(const QString& fileName)
{
    std::unique_ptr<IAddrBook> book;
    QString error;
    // A book that will not open ends the whole run with qFatal, printing the reader's error text,
    // instead of failing only the current row.
    if (WABOpen(fileName, book, error) != S_OK)
        qFatal("address book not opened: %s", qPrintable(error));
    QByteArray pab;
    // GetPAB supplies the entry id that the next OpenEntry opens as the container. The object type
    // it reports into `type` is not used.
    book->GetPAB(pab);
    ULONG type = 0;
    std::unique_ptr<IMAPIProp> container;
    book->OpenEntry(pab, MAPI_BEST_ACCESS, type, container);
    std::unique_ptr<IMAPITable> table;
    // dynamic_cast on a reference throws std::bad_cast if the opened entry is not an IABContainer,
    // so a wrong container ends the test with an exception.
    dynamic_cast<IABContainer&>(*container).GetContentsTable(0, table);
    ULONG count = 0;
    // The row count is asked first so that QueryRows can fetch every row in one call.
    table->GetRowCount(0, count);
    SRowSet rows;
    table->QueryRows(int(count), 0, rows);
    QList<ContactProps> contacts;
    for (const SRow& row : rows)
    {
        ContactProps contact;
        std::unique_ptr<IMAPIProp> entry;
        // Each contents row is searched for its PR_ENTRYID, and that id is opened as a separate
        // entry. This fills contact.objectType and gives the object whose properties are read.
        for (const SPropValue& prop : row.lpProps)
            if (prop.ulPropTag == PR_ENTRYID)
                book->OpenEntry(prop.bin, 0, contact.objectType, entry);
        QList<SPropValue> props;
        entry->GetProps(props);
        for (const SPropValue& prop : props)
            if (PROP_TYPE(prop.ulPropTag) == PT_STRING8)
                contact.texts.insert(prop.ulPropTag, prop.lpszA);
        // Contacts stay in table order, and the rows index them by position. In kSeveral, for
        // example, index 2 must be the group card, the third card in the file.
        contacts.append(contact);
    }
    return contacts;
}

// Writes `bytes` to a new file in `dir` and returns its path. A failed open or a short write
// aborts the run.
QString WriteFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    // The counter persists across calls, so successive rows get contacts1.vcf, contacts2.vcf and
    // so on, and no row overwrites an earlier file in the shared directory.
    static int serial = 0;
    const QString name = dir.filePath(QStringLiteral("contacts%1.vcf").arg(++serial));
    QFile file(name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(name));
    return name;
}

// 2.1 as phones and older desktop programs write it: bare types, quoted-printable with a character set and
// a soft line break.
const QByteArray kVersion21 = "BEGIN:VCARD\r\n"
                              "VERSION:2.1\r\n"
                              "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;;;\r\n"
                              "FN;CHARSET=ISO-8859-1:J\xFCrgen M\xFCller\r\n"
                              "ORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:B=C3=A4ckerei Gr=C3=BC=\r\n"
                              "n;Verkauf\r\n"
                              "TEL;HOME;VOICE:+49 30 999\r\n"
                              "TEL;WORK;VOICE:+49 30 1234\r\n"
                              "TEL;WORK;FAX:+49 30 1235\r\n"
                              "TEL;CELL:+49 170 1\r\n"
                              "EMAIL;INTERNET:privat@example.de\r\n"
                              "EMAIL;INTERNET;PREF:juergen@example.de\r\n"
                              "END:VCARD\r\n";

// 3.0 as macOS and iOS write it: grouped properties, lower-case types, folded lines, escaped commas.
const QByteArray kVersion30 = "BEGIN:VCARD\n"
                              "VERSION:3.0\n"
                              "N:Doe;Sam;;;\n"
                              "FN:Sam Doe\n"
                              "ORG:Smith\\, Jones & Co.;Workshop\n"
                              "item1.TEL;type=WORK;type=pref:+1 555 0100\n"
                              "item1.X-ABLabel:_$!<Work>!$_\n"
                              "item2.TEL;type=CELL;type=VOICE:+1 555 0111\n"
                              "item3.EMAIL;type=INTERNET:sam@exa\n"
                              " mple.com\n"
                              "NOTE:first line\\nsecond\\; third\n"
                              "END:VCARD\n";

// 4.0: quoted type lists, PREF=1, numbers as tel: URIs.
const QByteArray kVersion40 = "BEGIN:VCARD\r\n"
                              "VERSION:4.0\r\n"
                              "FN:Ana Lima\r\n"
                              "N:Lima;Ana;;;\r\n"
                              "ORG:Lima Repara\xC3\xA7\xC3\xB5"
                              "es\r\n"
                              "TEL;VALUE=uri;TYPE=\"work,fax\":tel:+55-11-5555-0199\r\n"
                              "TEL;VALUE=uri;TYPE=\"work,voice\";PREF=1:tel:+55-11-5555-0100\r\n"
                              "TEL;TYPE=cell:+55 11 99999 0000\r\n"
                              "EMAIL;TYPE=home:ana@home.example\r\n"
                              "EMAIL;TYPE=work;PREF=1:ana@work.example\r\n"
                              "END:VCARD\r\n";

// Several cards behind a byte-order mark: one without a company, one with only a company, a group.
const QByteArray kSeveral = "\xEF\xBB\xBF"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Private;Pat;;;\r\nFN:Pat Private\r\n"
                            "TEL;TYPE=HOME:555 1\r\nEND:VCARD\r\n"
                            "\r\n"
                            "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Acme Ltd\r\nORG:Acme Ltd\r\n"
                            "TEL;TYPE=VOICE:555 2\r\nEND:VCARD\r\n"
                            "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Friends\r\nORG:Friends Inc\r\n"
                            "MEMBER:urn:uuid:1\r\nEND:VCARD\r\n";

// A card that never ends, among good ones: it is dropped, the others are read.
const QByteArray kMalformedAmongGood = "BEGIN:VCARD\nVERSION:3.0\nN:First;Good;;;\nORG:One\nEND:VCARD\n"
                                       "BEGIN:VCARD\nVERSION:4.0\nFN:never ended\nORG:Broken\n"
                                       "BEGIN:VCARD\nVERSION:3.0\nN:Second;Good;;;\nORG:Two\n"
                                       "this line is no property\nEND:VCARD\n"
                                       "BEGIN:VCARD\nVERSION:3.0\nN:Last;Unended;;;\nORG:Three\n";

// Builds the bytes FF FE followed by the QString's UTF-16 code units as they lie in memory. That
// is size()*2 bytes, because each QChar is one 16-bit unit.
QByteArray Utf16WithMark(const QString& text)
{
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

} // namespace

// Every test function shares m_dir, so the files written by WriteFile's numbering stay apart for
// the life of the test object.
class tst_VCard : public QObject
{
    Q_OBJECT

private slots:
    void contacts_data();
    void contacts();
    void structuredValues_data();
    void structuredValues();
    void refusedFiles_data();
    void refusedFiles();
    void unknownEntryIsRefused();

private:
    // Removed with all its files when the test object is destroyed.
    QTemporaryDir m_dir;
};

void tst_VCard::contacts_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("objectType");
    QTest::addColumn<QStringList>("expected"); // company, given, surname, tel, fax, cell, email

    // The soft break "=\r\n" joins "Gr=C3=BC" and "n" into Grün, and the ";Verkauf" department
    // does not reach the company. The business phone is the WORK;VOICE number, not the HOME one,
    // and the email is the PREF address even though the private one comes first.
    QTest::newRow("2.1 quoted-printable and charset") << kVersion21 << 1 << 0 << int(MAPI_MAILUSER)
                                                      << QStringList{QString::fromUtf8("Bäckerei Grün"),
                                                                     QString::fromUtf8("Jürgen"),
                                                                     QString::fromUtf8("Müller"),
                                                                     "+49 30 1234",
                                                                     "+49 30 1235",
                                                                     "+49 170 1",
                                                                     "juergen@example.de"};
    // The item1/item2 group prefixes are ignored, type=WORK gives the business phone, and there is
    // no fax line, so fax is empty. The folded " mple.com" continues the previous line without its
    // leading space, and "\," becomes a plain comma.
    QTest::newRow("3.0 groups, folding, escapes")
        << kVersion30 << 1 << 0 << int(MAPI_MAILUSER)
        << QStringList{"Smith, Jones & Co.", "Sam", "Doe", "+1 555 0100", "", "+1 555 0111",
                       "sam@example.com"};
    // The tel: scheme is stripped from URI values. The fax comes from the quoted list "work,fax",
    // and the PREF=1 work address wins over the home address written before it.
    QTest::newRow("4.0 uris and PREF=1") << kVersion40 << 1 << 0 << int(MAPI_MAILUSER)
                                         << QStringList{QString::fromUtf8("Lima Reparações"),
                                                        "Ana",
                                                        "Lima",
                                                        "+55-11-5555-0100",
                                                        "+55-11-5555-0199",
                                                        "+55 11 99999 0000",
                                                        "ana@work.example"};
    // This card's only phone is TYPE=HOME, which none of the checked tags holds, so all three
    // phone cells are empty.
    QTest::newRow("no company") << kSeveral << 3 << 0 << int(MAPI_MAILUSER)
                                << QStringList{"", "Pat", "Private", "", "", "", ""};
    // A bare TYPE=VOICE still lands in the business phone. The FN here equals the ORG and yields
    // no names, unlike the next row, where a lone FN is split.
    QTest::newRow("only a company") << kSeveral << 3 << 1 << int(MAPI_MAILUSER)
                                    << QStringList{"Acme Ltd", "", "", "555 2", "", "", ""};
    // With no N line, the last word of FN becomes the surname and everything before it the given
    // name: "Frank van Dawson" gives "Frank van" and "Dawson".
    QTest::newRow("formatted name only")
        << QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Frank van Dawson\r\nORG:Lotus\r\nEND:VCARD\r\n") << 1
        << 0 << int(MAPI_MAILUSER) << QStringList{"Lotus", "Frank van", "Dawson", "", "", "", ""};
    // KIND:group makes the entry a distribution list, and its ORG is still kept as the company
    // name.
    QTest::newRow("a group") << kSeveral << 3 << 2 << int(MAPI_DISTLIST)
                             << QStringList{"Friends Inc", "", "", "", "", "", ""};
    // The count is 2. The card cut off by the next BEGIN is dropped, and so is the unended card at
    // the end of the file. The stray line inside the second card is skipped without losing that
    // card.
    QTest::newRow("malformed card skipped: first good")
        << kMalformedAmongGood << 2 << 0 << int(MAPI_MAILUSER)
        << QStringList{"One", "Good", "First", "", "", "", ""};
    QTest::newRow("malformed card skipped: second good")
        << kMalformedAmongGood << 2 << 1 << int(MAPI_MAILUSER)
        << QStringList{"Two", "Good", "Second", "", "", "", ""};
    QTest::newRow("UTF-16 with byte-order mark")
        << Utf16WithMark(
               QStringLiteral("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Ng;Lin;;;\r\nORG:Ng \u00c9lectrique\r\n"
                              "END:VCARD\r\n"))
        << 1 << 0 << int(MAPI_MAILUSER)
        << QStringList{QString::fromUtf8("Ng Électrique"), "Lin", "Ng", "", "", "", ""};
}

void tst_VCard::contacts()
{
    QFETCH(QByteArray, file);
    QFETCH(int, count);
    QFETCH(int, index);
    QFETCH(int, objectType);
    QFETCH(QStringList, expected);

    // Each row goes through the full path: its bytes are written to a new file, opened as a book,
    // and read back entry by entry.
    const QList<ContactProps> contacts = ReadBook(WriteFile(m_dir, file));
    QCOMPARE(contacts.size(), count);
    const ContactProps& contact = contacts[index];
    QCOMPARE(int(contact.objectType), objectType);
    // The tags are in the same order as the expected column: company, given, surname, tel, fax,
    // cell, email.
    const ULONG tags[] = {PR_COMPANY_NAME,
                          PR_GIVEN_NAME,
                          PR_SURNAME,
                          PR_BUSINESS_TELEPHONE_NUMBER,
                          PR_BUSINESS_FAX_NUMBER,
                          PR_MOBILE_TELEPHONE_NUMBER,
                          PR_EMAIL_ADDRESS};
    for (int i = 0; i < int(std::size(tags)); ++i)
        QCOMPARE(contact.texts.value(tags[i]), expected[i]);
}

void tst_VCard::structuredValues_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("components");
    QTest::addColumn<QString>("text");

    // Splitting happens only on unescaped ';', and each escape is then undone.
    // ";A\;B\\;C\\\;;D;\:E;\\\\;" gives "", "A;B\", "C\;", "D", ":E", "\\", "". Text() joins those
    // with ';' and escapes nothing again.
    QTest::newRow("escaped separators") << QByteArray("N:;A\\;B\\\\;C\\\\\\;;D;\\:E;\\\\\\\\;")
                                        << QStringList{"", "A;B\\", "C\\;", "D", ":E", "\\\\", ""}
                                        << QStringLiteral(";A;B\\;C\\;;D;:E;\\\\;");
    // Both \n and \N become a newline, and the value has no ';', so it stays one component.
    QTest::newRow("line breaks") << QByteArray("NOTE:one\\ntwo\\Nthree") << QStringList{"one\ntwo\nthree"}
                                 << QString("one\ntwo\nthree");
    // The colon and semicolon inside the quoted parameter value split neither the parameter from
    // the value nor the components.
    QTest::newRow("quoted parameter with colon") << QByteArray("ORG;X-P=\"a:b;c\":Real Co;Dept")
                                                 << QStringList{"Real Co", "Dept"} << QString("Real Co;Dept");
    // An empty value still yields one component, the empty string.
    QTest::newRow("empty value") << QByteArray("ORG:") << QStringList{""} << QString();
}

void tst_VCard::structuredValues()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, components);
    QFETCH(QString, text);

    // The card has no VERSION line. The single-property check below shows that BEGIN and END are
    // not counted as properties.
    const QList<TVCard> cards = ReadVCards("BEGIN:VCARD\r\n" + line + "\r\nEND:VCARD\r\n");
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards[0].properties.size(), 1);
    QCOMPARE(cards[0].properties[0].Components(), components);
    QCOMPARE(cards[0].properties[0].Text(), text);
}

void tst_VCard::refusedFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<qint64>("size"); // the file is made this long (a sparse file) when not 0
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing") << QByteArray() << false << qint64(0) << "does not exist";
    QTest::newRow("not a vCard") << QByteArray("Name,Company\nSam,Acme\n") << true << qint64(0)
                                 << "holds no vCard";
    // The content is a valid card, and resize makes the file one byte longer than
    // kMaxAddressBookBytes, so only the size can cause the refusal.
    QTest::newRow("too large") << kVersion30 << true << kMaxAddressBookBytes + 1 << "is larger than 64 MB";
}

void tst_VCard::refusedFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, exists);
    QFETCH(qint64, size);
    QFETCH(QString, reason);

    // The "missing" row builds a path that no call ever writes.
    const QString name = exists ? WriteFile(m_dir, bytes) : m_dir.filePath(QStringLiteral("none.vcf"));
    if (size > 0)
        QVERIFY(QFile::resize(name, size));
    std::unique_ptr<IAddrBook> book;
    QString error;
    // On refusal the book stays empty, and the error names both the file and the reason.
    QVERIFY(WABOpen(name, book, error) != S_OK);
    QVERIFY(!book);
    QVERIFY2(error.contains(reason) && error.contains(name), qPrintable(error));
}

void tst_VCard::unknownEntryIsRefused()
{
    std::unique_ptr<IAddrBook> book;
    QString error;
    // A book that did open, so each refusal below comes from OpenEntry itself.
    QCOMPARE(WABOpen(WriteFile(m_dir, kVersion30), book, error), S_OK);
    ULONG type = 0;
    std::unique_ptr<IMAPIProp> entry;
    // The explicit length of 8 keeps the NUL bytes; without it the literal would stop at the first
    // NUL and give 4 bytes.
    QVERIFY(book->OpenEntry(QByteArray("BRVC\0\0\0\x09", 8), 0, type, entry) != S_OK);
    QVERIFY(book->OpenEntry(QByteArray("nonsense"), 0, type, entry) != S_OK);
    // After both refusals no entry object is handed out.
    QVERIFY(!entry);
}

// QTEST_GUILESS_MAIN runs the test without a GUI application object.
QTEST_GUILESS_MAIN(tst_VCard)
#include "tst_vcard.moc"
