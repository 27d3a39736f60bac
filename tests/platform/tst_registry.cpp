/*
 * Exercises TRegistry, a settings store kept as one JSON file per root key, through its public
 * calls only, sometimes writing or inspecting that file directly. Values written by one TRegistry
 * object must be read back by another, so most tests close or discard the writer before a fresh
 * reader opens the key. The notice callback set with SetNotice is static, so each test that
 * installs one clears it with SetNotice({}) before comparing, and before its captured list goes
 * out of scope. Tests that use the default location run inside a TempProgramFolder, which HiveFile
 * points under; the rest redirect XDG_CONFIG_HOME and restore it through EnvGuard.
 */
#include "platform/sys/Registry.h"
#include "platform/ui/Layouts.h"
#include "support/FileSizeLimit.h"
#include "support/TempProgramFolder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>
#include <cerrno>

namespace
{

// No leading backslash, so OpenKey takes this path relative to the open key, which is the root
// while no key is open.
const QString kGuiKey = QStringLiteral("Software\\Marrowgate\\Brenwick\\1.x\\GUI");

// Whether the stored tree holds the key at `path` (from the root), as a fresh reader finds it.
bool KeyExists(const QString& path)
{
    // A new object per call, so a key left open by the test's own object cannot affect the answer;
    // passing false means the check never creates the key it looks for.
    return TRegistry().OpenKey(path, false);
}

// Lets one data-driven test pick which typed Write/Read pair to use, so every row can go through
// the same code.
enum class Kind
{
    String,
    Integer,
    Bool,
    Binary
};

// Converts with the QVariant to* calls. readingAnotherTypeThrows passes the text "1" for every
// kind: Integer then writes 1, Bool writes true, and Binary writes the single byte "1".
void WriteAs(TRegistry& reg, Kind kind, const QString& name, const QVariant& value)
{
    switch (kind)
    {
    case Kind::String:
        reg.WriteString(name, value.toString());
        break;
    case Kind::Integer:
        reg.WriteInteger(name, value.toInt());
        break;
    case Kind::Bool:
        reg.WriteBool(name, value.toBool());
        break;
    case Kind::Binary:
        reg.WriteBinaryData(name, value.toByteArray());
        break;
    }
}

// The defaults -77 and true differ from the values the data rows write for those types (0 and
// false, for example), so a missing value would fail the comparison instead of matching its
// default by chance.
QVariant ReadAs(const TRegistry& reg, Kind kind, const QString& name)
{
    switch (kind)
    {
    case Kind::String:
        return reg.ReadString(name);
    case Kind::Integer:
        return reg.ReadInteger(name, -77);
    case Kind::Bool:
        return reg.ReadBool(name, true);
    case Kind::Binary:
        return reg.ReadBinaryData(name);
    }
    // Reached only if kind holds a value outside the four enumerators; it also gives the function
    // a return on every path.
    return {};
}

// Environment variables put back when the test ends.
class EnvGuard
{
public:
    // Records both whether the variable was set and its old value, because a variable that was
    // unset must be unset again rather than set to an empty string.
    explicit EnvGuard(const char* name)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
    }
    // Runs at the end of the test's scope, even when a QVERIFY returns early, so later tests see
    // the original environment.
    ~EnvGuard()
    {
        if (m_had)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Kept as a pointer; every caller passes a string literal, which outlives the guard.
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

// Writes `hive` as the current user's settings file, indented or compact.
void WriteHiveFile(const QJsonObject& hive, QJsonDocument::JsonFormat format)
{
    // Writes past TRegistry to mimic a file left by another writer. The folder is made first
    // because a fresh TempProgramFolder may not hold the settings folder yet.
    const QString path = TRegistry::HiveFile(HKEY_CURRENT_USER);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(hive).toJson(format));
}

// A tree `depth` keys deep ("k0\\k1\\…") with an integer "Leaf" = 7 at the bottom.
QJsonObject DeepHive(int depth)
{
    // Each node may hold "keys" (children by name) and "values" (name to {type, data}); the
    // returned object is itself the root node. The loop wraps from the bottom up, so for depth 2
    // the result is {keys:{k0:{keys:{k1:{values:{Leaf:…}}}}}}.
    const QJsonObject leaf{{"type", "integer"}, {"data", 7}};
    QJsonObject node{{"values", QJsonObject{{"Leaf", leaf}}}};
    for (int i = depth - 1; i >= 0; --i)
        node = QJsonObject{{"keys", QJsonObject{{QString("k%1").arg(i), node}}}};
    return node;
}

// Gives the path matching DeepHive's nesting, e.g. depth 3 gives "k0\\k1\\k2", with no leading
// backslash.
QString DeepPath(int depth)
{
    QStringList parts;
    for (int i = 0; i < depth; ++i)
        parts << QString("k%1").arg(i);
    return parts.join('\\');
}

// A tree with `count` string values of `length` characters under "Software\\Junk".
QJsonObject WideHive(int count, int length)
{
    QJsonObject values;
    const QString text(length, QLatin1Char('x'));
    // Names are padded to six digits, so i = 7 gives "V000007", the value the wide data row checks
    // for; every value shares the same text.
    for (int i = 0; i < count; ++i)
        values.insert(QString("V%1").arg(i, 6, 10, QLatin1Char('0')),
                      QJsonObject{{"type", "string"}, {"data", text}});
    return QJsonObject{
        {"keys",
         QJsonObject{
             {"Software", QJsonObject{{"keys", QJsonObject{{"Junk", QJsonObject{{"values", values}}}}}}}}}};
}

// QFileInfo::size returns 0 for a file that does not exist.
qint64 HiveFileSize()
{
    return QFileInfo(TRegistry::HiveFile(HKEY_CURRENT_USER)).size();
}

} // namespace

// Needed so QTest::addColumn<Kind> and QFETCH can store the enum in test data.
Q_DECLARE_METATYPE(Kind)

class TestRegistry : public QObject
{
    Q_OBJECT

private slots:
    // Rows cover the edge cases of each type: empty text and bytes, CR/LF, tab and quotes that the
    // JSON must escape, zero, both int limits, and embedded zero bytes. The byte array is built
    // with an explicit length of 10 so the zeros are not cut off.
    void valuesSurviveInAnotherRegistryObject_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QVariant>("value");
        QTest::newRow("text") << Kind::String << QVariant(QStringLiteral("Marrow gate"));
        QTest::newRow("empty text") << Kind::String << QVariant(QString(""));
        QTest::newRow("text with breaks and accents")
            << Kind::String << QVariant(QStringLiteral("é\r\nü\t\"q\""));
        QTest::newRow("integer") << Kind::Integer << QVariant(1234567);
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit an int, so
        // negating it would not yield an int.
        QTest::newRow("negative integer") << Kind::Integer << QVariant(-2147483647 - 1);
        QTest::newRow("largest integer") << Kind::Integer << QVariant(2147483647);
        QTest::newRow("zero") << Kind::Integer << QVariant(0);
        QTest::newRow("false") << Kind::Bool << QVariant(false);
        QTest::newRow("true") << Kind::Bool << QVariant(true);
        QTest::newRow("bytes with zeros")
            << Kind::Binary << QVariant(QByteArray("\x00\xff\x01state\x00", 10));
        QTest::newRow("no bytes") << Kind::Binary << QVariant(QByteArray());
    }
    // The writer lives in its own block so it is destroyed before the reader opens the key; the
    // value must come from the store, not from the writer object. The names "Value", "value" and
    // "VALUE" differ only in letter case, so the lookup must ignore case.
    void valuesSurviveInAnotherRegistryObject()
    {
        QFETCH(Kind, kind);
        QFETCH(QVariant, value);
        TempProgramFolder folder;
        {
            TRegistry writer;
            QVERIFY(writer.OpenKey(kGuiKey, true));
            WriteAs(writer, kind, QStringLiteral("Value"), value);
        }
        TRegistry reader;
        QVERIFY(reader.OpenKey(kGuiKey, false));
        QVERIFY(reader.ValueExists(QStringLiteral("value")));
        QCOMPARE(ReadAs(reader, kind, QStringLiteral("VALUE")), value);
    }

    // The key is created empty; each typed read of an absent name returns the caller's default, or
    // an empty value, 0 or false when none is given.
    void missingValuesReadAsTheirDefaults()
    {
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        QVERIFY(!reg.ValueExists(QStringLiteral("Nothing")));
        QCOMPARE(reg.ReadString(QStringLiteral("Nothing")), QString());
        QCOMPARE(reg.ReadInteger(QStringLiteral("Nothing")), 0);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Nothing"), 42), 42);
        QCOMPARE(reg.ReadBool(QStringLiteral("Nothing"), true), true);
        QCOMPARE(reg.ReadBool(QStringLiteral("Nothing")), false);
        QCOMPARE(reg.ReadBinaryData(QStringLiteral("Nothing")), QByteArray());
    }

    // Each row pairs the type written with a different type read; every combination must throw
    // rather than convert.
    void readingAnotherTypeThrows_data()
    {
        QTest::addColumn<Kind>("written");
        QTest::addColumn<Kind>("read");
        QTest::newRow("integer read as text") << Kind::Integer << Kind::String;
        QTest::newRow("text read as integer") << Kind::String << Kind::Integer;
        QTest::newRow("text read as flag") << Kind::String << Kind::Bool;
        QTest::newRow("bytes read as text") << Kind::Binary << Kind::String;
        QTest::newRow("text read as bytes") << Kind::String << Kind::Binary;
    }
    // QFAIL is reached only if the read returns. The exception message must quote the value's name
    // exactly as it was written.
    void readingAnotherTypeThrows()
    {
        QFETCH(Kind, written);
        QFETCH(Kind, read);
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        WriteAs(reg, written, QStringLiteral("SMS_Username"), QVariant(QStringLiteral("1")));
        try
        {
            ReadAs(reg, read, QStringLiteral("SMS_Username"));
            QFAIL("a value of another type was read");
        }
        catch (const ERegistryException& e)
        {
            QCOMPARE(e.Message(), QStringLiteral("Invalid data type for 'SMS_Username'"));
        }
    }

    // The second write changes both the type and the value but must not add a second entry under
    // the upper-case spelling. The file's own text is checked, so the test sees what is stored and
    // not just what reads back.
    void rewritingChangesTypeAndKeepsSpelling()
    {
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteString(QStringLiteral("Panel.Size"), QStringLiteral("big"));
        reg.WriteInteger(QStringLiteral("PANEL.SIZE"), 7);
        // Read as an integer, and stored under the first spelling only.
        QCOMPARE(reg.ReadInteger(QStringLiteral("Panel.Size")), 7);
        QFile file(TRegistry::HiveFile(HKEY_CURRENT_USER));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        QVERIFY(stored.contains("\"Panel.Size\""));
        QVERIFY(!stored.contains("PANEL.SIZE"));
    }

    // existing is created and then closed, so the key is on disk but not open when the row's
    // OpenKey runs.
    void openingKeys_data()
    {
        QTest::addColumn<QString>("existing"); // created beforehand; empty: none
        QTest::addColumn<QString>("opened");   // opened first; empty: nothing open
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("canCreate");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("path"); // the open key afterwards

        // The rows cover creation, letter case, a trailing backslash (dropped from the open path),
        // relative opening, a leading backslash that restarts at the root although a key is open,
        // and a failed open that leaves the earlier key open.
        const QString base = QStringLiteral("Software\\Marrowgate\\Brenwick\\1.x");
        QTest::newRow("missing, not created") << ""
                                              << "" << kGuiKey << false << false << "";
        QTest::newRow("missing, created") << ""
                                          << "" << kGuiKey << true << true << kGuiKey;
        QTest::newRow("existing, other letter case")
            << kGuiKey << "" << kGuiKey.toUpper() << false << true << kGuiKey.toUpper();
        QTest::newRow("trailing backslash") << ""
                                            << "" << base + "\\" << true << true << base;
        QTest::newRow("relative to the open key") << kGuiKey << base << "GUI" << false << true << kGuiKey;
        QTest::newRow("leading backslash starts at the root")
            << "" << base << "\\Software" << true << true << "Software";
        QTest::newRow("missing below the open key") << "" << base << "Other" << false << false << base;
    }
    // After a failed open, the key it would have reached is rebuilt (relative to opened, if any)
    // and must not exist, so a failed OpenKey with canCreate false never creates anything. The
    // marker written afterwards shows which key stayed open: with path empty the reader stays at
    // the root and finds it there.
    void openingKeys()
    {
        QFETCH(QString, existing);
        QFETCH(QString, opened);
        QFETCH(QString, key);
        QFETCH(bool, canCreate);
        QFETCH(bool, opens);
        QFETCH(QString, path);
        TempProgramFolder folder;
        TRegistry reg;
        if (!existing.isEmpty())
        {
            QVERIFY(reg.OpenKey(existing, true));
            reg.CloseKey();
        }
        if (!opened.isEmpty())
            QVERIFY(reg.OpenKey(opened, true));
        QCOMPARE(reg.OpenKey(key, canCreate), opens);
        if (opens)
            QVERIFY(KeyExists(path));
        else
            QVERIFY(!KeyExists(opened.isEmpty() ? key : opened + "\\" + key));
        // The open key is where a value written now lands.
        reg.WriteString(QStringLiteral("Marker"), QStringLiteral("here"));
        TRegistry reader;
        if (!path.isEmpty())
            QVERIFY(reader.OpenKey(path, false));
        QCOMPARE(reader.ReadString(QStringLiteral("Marker")), QStringLiteral("here"));
    }

    // Starting from an empty store, creating the deepest key must also create every key above it.
    void aCreatedKeyExistsWithItsParents()
    {
        TempProgramFolder folder;
        QVERIFY(!KeyExists(kGuiKey));
        QVERIFY(TRegistry().OpenKey(kGuiKey, true));
        QVERIFY(KeyExists(kGuiKey));
        QVERIFY(KeyExists(QStringLiteral("Software\\Marrowgate")));
    }

    // A value written under HKEY_LOCAL_MACHINE must create only that root's file, and a default
    // object, which starts at HKEY_CURRENT_USER, must not see the key.
    void rootKeysAreSeparate()
    {
        TempProgramFolder folder;
        TRegistry machine;
        machine.SetRootKey(HKEY_LOCAL_MACHINE);
        QVERIFY(machine.OpenKey(kGuiKey, true));
        machine.WriteString(QStringLiteral("Where"), QStringLiteral("machine"));

        TRegistry user;
        QCOMPARE(user.RootKey(), HKEY_CURRENT_USER);
        QVERIFY(!user.OpenKey(kGuiKey, false));
        QVERIFY(QFile::exists(TRegistry::HiveFile(HKEY_LOCAL_MACHINE)));
        QVERIFY(!QFile::exists(TRegistry::HiveFile(HKEY_CURRENT_USER)));

        // Changing the root closes the open key.
        machine.SetRootKey(HKEY_CURRENT_USER);
        // With no key open after the root change, the value lands at the user root, where a fresh
        // object at the root reads it.
        machine.WriteString(QStringLiteral("Where"), QStringLiteral("user"));
        QCOMPARE(TRegistry().ReadString(QStringLiteral("Where")), QStringLiteral("user"));
    }

    // The key ends in a backslash and still opens. The hive file is named after its root, and Qt
    // reports the current user's bits alongside the owner's, so owner-only read/write shows as
    // those four flags.
    void theFileIsTheOwnersAlone()
    {
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(QStringLiteral("Software\\Marrowgate\\Brenwick\\1.x\\"), true));
        reg.WriteString(QStringLiteral("SMS_Password"), QStringLiteral("0A1B"));
        const QString file = folder.path() + "config/Brenwick/HKEY_CURRENT_USER.json";
        QCOMPARE(TRegistry::HiveFile(HKEY_CURRENT_USER), file);
        QCOMPARE(QFile::permissions(file), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                               QFileDevice::ReadUser | QFileDevice::WriteUser);
        // A file someone opened up is closed again by the next write.
        QFile::setPermissions(file,
                              QFile::permissions(file) | QFileDevice::ReadOther | QFileDevice::ReadGroup);
        reg.WriteString(QStringLiteral("SMS_Password"), QStringLiteral("0C1D"));
        QCOMPARE(QFile::permissions(file) & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
                 QFileDevice::Permissions());
    }

    // HiveFile must follow XDG_CONFIG_HOME at each call rather than caching it: after the switch
    // to the second folder a fresh reader finds nothing.
    void settingsFolderFollowsTheEnvironment()
    {
        EnvGuard home("HOME");
        EnvGuard config("XDG_CONFIG_HOME");
        QTemporaryDir first;
        QTemporaryDir second;
        QTemporaryDir homeDir;

        qputenv("XDG_CONFIG_HOME", first.path().toUtf8());
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteString(QStringLiteral("Who"), QStringLiteral("first"));
        QVERIFY(QFile::exists(first.path() + "/Brenwick/HKEY_CURRENT_USER.json"));

        qputenv("XDG_CONFIG_HOME", second.path().toUtf8());
        QVERIFY(!KeyExists(kGuiKey));

        // Unset, or not an absolute path: the user's ~/.config.
        qputenv("HOME", homeDir.path().toUtf8());
        // Both an unset variable and a relative path fall back to HOME plus "/.config", with HOME
        // pointed at a temporary folder so the result can be predicted.
        for (const QByteArray& value : {QByteArray(), QByteArray("relative/config")})
        {
            if (value.isNull())
                qunsetenv("XDG_CONFIG_HOME");
            else
                qputenv("XDG_CONFIG_HOME", value);
            QCOMPARE(TRegistry::HiveFile(HKEY_CURRENT_USER),
                     homeDir.path() + "/.config/Brenwick/HKEY_CURRENT_USER.json");
        }
        // Switching back makes the first folder's file current again; the leading backslash
        // reopens from the root, and the value read shows that the earlier file was left
        // untouched.
        qputenv("XDG_CONFIG_HOME", first.path().toUtf8());
        QVERIFY(reg.OpenKey(QStringLiteral("\\") + kGuiKey, false));
        QCOMPARE(reg.ReadString(QStringLiteral("Who")), QStringLiteral("first"));
    }

    // XDG_CONFIG_HOME points at a plain file, so the settings folder below it cannot be made.
    // OpenKey with canCreate reports this by returning false, while a write must throw.
    void aFolderThatCannotBeMadeFailsPlainly()
    {
        EnvGuard config("XDG_CONFIG_HOME");
        QTemporaryDir dir;
        const QString blocker = dir.path() + "/not-a-folder";
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_CONFIG_HOME", blocker.toUtf8());

        TRegistry reg;
        QVERIFY(!reg.OpenKey(kGuiKey, true));
        try
        {
            reg.WriteString(QStringLiteral("Open"), QStringLiteral("1"));
            QFAIL("a value was written nowhere");
        }
        catch (const ERegistryException& e)
        {
            // The message joins its parts with CRLF and ends with the system text for ENOTDIR,
            // because a path component is a file.
            QCOMPARE(e.Message(),
                     QStringLiteral("Failed to set data for 'Open'.\r\nThe settings folder\r\n%1\r\n"
                                    "cannot be made: %2.")
                         .arg(blocker + "/Brenwick", qt_error_string(ENOTDIR)));
        }
    }

    // Whatever the store reads, it writes back so that it reads it again: compact, whatever the depth of the
    // keys or the size of the file, and nothing set aside.
    void whatIsReadIsWrittenSoItReadsBack_data()
    {
        // Together the rows push both limits of what the store reads back: nesting depth and file
        // size.
        QTest::addColumn<QJsonObject>("hive");
        QTest::addColumn<QString>(
            "keptKey"); // a key of the file whose value "Leaf" or "V000007" must survive
        QTest::addColumn<QString>("keptValue");
        QTest::newRow("keys 500 deep") << DeepHive(500) << DeepPath(500) << "Leaf";
        // Indented, as earlier versions wrote it, this is just under the size the store reads.
        QTest::newRow("14.6 MB indented") << WideHive(70000, 60) << "Software\\Junk"
                                          << "V000007";
    }
    // The file is written indented; after one write through TRegistry it must be no larger, since
    // the store writes it compact. A fresh reader must still find the row's kept value alongside
    // the new one. No notice and no ".damaged" file mean the input was accepted and not set aside.
    void whatIsReadIsWrittenSoItReadsBack()
    {
        QFETCH(QJsonObject, hive);
        QFETCH(QString, keptKey);
        QFETCH(QString, keptValue);
        TempProgramFolder folder;
        QStringList notices;
        TRegistry::SetNotice([&](const QString& text) { notices << text; });
        WriteHiveFile(hive, QJsonDocument::Indented);
        const qint64 before = HiveFileSize();
        // Confirms the input itself stays under 16 MiB, so any failure comes from reading or
        // rewriting, not from an oversized input.
        QVERIFY(before < 16 * 1024 * 1024);

        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteInteger(QStringLiteral("Open"), 1);
        QVERIFY(HiveFileSize() <= before);

        TRegistry fresh;
        QVERIFY(fresh.OpenKey(keptKey, false));
        QVERIFY(fresh.ValueExists(keptValue));
        QVERIFY(fresh.OpenKey(QStringLiteral("\\") + kGuiKey, false));
        QCOMPARE(fresh.ReadInteger(QStringLiteral("Open")), 1);
        TRegistry::SetNotice({});
        QCOMPARE(notices, QStringList());
        QVERIFY(!QFile::exists(TRegistry::HiveFile(HKEY_CURRENT_USER) + ".damaged"));
    }

    // A value that would make the file larger than the store reads is refused with the reason; what was
    // stored stays as it was.
    void aFileTooLargeToReadBackIsNeverWritten()
    {
        TempProgramFolder folder;
        WriteHiveFile(WideHive(140000, 60), QJsonDocument::Compact);
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        const qint64 before = HiveFileSize();
        QVERIFY(before < 16 * 1024 * 1024);
        try
        {
            reg.WriteString(QStringLiteral("Huge"), QString(4 * 1024 * 1024, QLatin1Char('y')));
            QFAIL("a file the store cannot read back was written");
        }
        catch (const ERegistryException& e)
        {
            // Only the start and end of the message are fixed, because the size it quotes depends
            // on the encoding; QVERIFY2 prints the whole message if it does not match.
            QVERIFY2(e.Message().startsWith(
                         QStringLiteral("Failed to set data for 'Huge'.\r\nThe settings file\r\n%1\r\n"
                                        "cannot be written: the settings would take ")
                             .arg(TRegistry::HiveFile(HKEY_CURRENT_USER))),
                     qPrintable(e.Message()));
            QVERIFY2(e.Message().endsWith("MB, more than a settings file may."), qPrintable(e.Message()));
            QVERIFY(!reg.LastError().isEmpty());
        }
        // The file keeps its size and the value is absent from memory too, so a refused write
        // leaves no trace anywhere.
        QCOMPARE(HiveFileSize(), before);
        QVERIFY(!reg.ValueExists(QStringLiteral("Huge")));
    }

    // A value changed by another program is seen at the next read, even with the file's size unchanged.
    void aFileChangedOutsideIsReadAfresh()
    {
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteString(QStringLiteral("Who"), QStringLiteral("AAAA"));
        QCOMPARE(reg.ReadString(QStringLiteral("Who")), QStringLiteral("AAAA"));
        QFile file(TRegistry::HiveFile(HKEY_CURRENT_USER));
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        text.replace("AAAA", "BBBB");
        QVERIFY(file.seek(0));
        file.write(text);
        file.close();
        QCOMPARE(reg.ReadString(QStringLiteral("Who")), QStringLiteral("BBBB"));
    }

    // A settings folder that exists already, opened to others, is closed to them.
    void anExistingFolderBecomesTheOwnersAlone_data()
    {
        QTest::addColumn<bool>("byWriting");
        QTest::newRow("a value written") << true;
        QTest::newRow("the start-up check") << false;
    }
    // The folder is first opened to group and others (read and search); either a write or
    // CheckStoreWritable alone must reduce it to owner-only rwx, shown with the user flags Qt
    // reports for the current user.
    void anExistingFolderBecomesTheOwnersAlone()
    {
        QFETCH(bool, byWriting);
        TempProgramFolder folder;
        const QString settings = QFileInfo(TRegistry::HiveFile(HKEY_CURRENT_USER)).path();
        QVERIFY(QDir().mkpath(settings));
        const auto owner = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                           QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
        QVERIFY(QFile::setPermissions(settings, owner | QFileDevice::ReadGroup | QFileDevice::ExeGroup |
                                                    QFileDevice::ReadOther | QFileDevice::ExeOther));
        if (byWriting)
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kGuiKey, true));
            reg.WriteInteger(QStringLiteral("Open"), 1);
        }
        else
        {
            TRegistry::CheckStoreWritable();
        }
        QCOMPARE(QFile::permissions(settings), owner);
    }

    // Settings that cannot be stored are told once, naming the folder and the reason, however many values
    // fail after; the settings store's own error says the same.
    void settingsThatCannotBeKeptAreToldOnce()
    {
        EnvGuard config("XDG_CONFIG_HOME");
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.path() + "/config"));
        const QString blocker = dir.path() + "/config/Brenwick";
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        qputenv("XDG_CONFIG_HOME", QString(dir.path() + "/config").toUtf8());
        QStringList notices;
        TRegistry::SetNotice([&](const QString& text) { notices << text; });

        TRegistry::CheckStoreWritable();
        QVERIFY(!SaveWindowSize(QStringLiteral("Software\\Test\\Form"), QSize(300, 200)));
        QVERIFY(!SaveWindowSize(QStringLiteral("Software\\Test\\Other"), QSize(300, 200)));
        TRegistry reg;
        QVERIFY(!reg.OpenKey(kGuiKey, true));
        // This reason differs from the ENOTDIR case above: here the folder's own name is taken by
        // a file, rather than a parent being a file.
        const QString why =
            QStringLiteral("The settings folder\r\n%1\r\ncannot be made: something that is not a "
                           "folder has its name")
                .arg(blocker);
        // LastError holds the bare reason; the notice adds a period and a sentence about what is
        // not kept.
        QCOMPARE(reg.LastError(), why);
        TRegistry::SetNotice({});
        QCOMPARE(notices,
                 QStringList({why + ".\r\n\r\nSettings and window layouts are not kept until this is "
                                    "put right."}));
    }

    // Writes held back are read back at once and stored together when the last holder goes; one that cannot
    // be stored then is told, once.
    void heldBackWritesAreStoredTogether_data()
    {
        QTest::addColumn<bool>("folderBlocked");
        QTest::newRow("stored") << false;
        QTest::newRow("the folder taken meanwhile") << true;
    }
    // stored captures the file after one plain write; while writes are held back the file must
    // still match it byte for byte. The lambda yields an empty array if the file is missing.
    void heldBackWritesAreStoredTogether()
    {
        QFETCH(bool, folderBlocked);
        TempProgramFolder folder;
        QStringList notices;
        TRegistry::SetNotice([&](const QString& text) { notices << text; });
        const QString path = TRegistry::HiveFile(HKEY_CURRENT_USER);
        {
            TRegistry reg;
            QVERIFY(reg.OpenKey(kGuiKey, true));
            reg.WriteInteger(QStringLiteral("Before"), 1);
        }
        const QByteArray stored = [&]
        {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        {
            // Deferrals nest: closing the inner one stores nothing while the outer one still
            // holds.
            const TRegistry::TDeferredWrites outer;
            {
                const TRegistry::TDeferredWrites inner;
                QVERIFY(SaveWindowSize(QStringLiteral("Software\\Test\\Form"), QSize(300, 200)));
            }
            TRegistry reg;
            QVERIFY(reg.OpenKey(kGuiKey, false));
            reg.WriteInteger(QStringLiteral("After"), 2);
            // A fresh object already sees the key made by SaveWindowSize, so held-back writes are
            // visible at once to every reader.
            QCOMPARE(TRegistry().OpenKey(QStringLiteral("Software\\Test\\Form"), false), true);
            QCOMPARE(reg.ReadInteger(QStringLiteral("After")), 2);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), stored);
            // The folder is replaced by a plain file before the outer holder ends, so the combined
            // store at scope exit fails and must yield exactly one notice.
            if (folderBlocked)
            {
                QVERIFY(QDir(QFileInfo(path).path()).removeRecursively());
                QFile blocker(QFileInfo(path).path());
                QVERIFY(blocker.open(QIODevice::WriteOnly));
            }
        }
        TRegistry::SetNotice({});
        if (folderBlocked)
        {
            QCOMPARE(notices.size(), 1);
            QVERIFY2(
                notices.first().startsWith(QStringLiteral("The settings folder\r\n%1\r\ncannot be made: ")
                                               .arg(QFileInfo(path).path())),
                qPrintable(notices.first()));
            return;
        }
        QCOMPARE(notices, QStringList());
        TRegistry fresh;
        QVERIFY(fresh.OpenKey(kGuiKey, false));
        QCOMPARE(fresh.ReadInteger(QStringLiteral("Before")), 1);
        QCOMPARE(fresh.ReadInteger(QStringLiteral("After")), 2);
        QVERIFY(fresh.OpenKey(QStringLiteral("\\Software\\Test\\Form"), false));
        // SaveWindowSize stores the width as "Width" under the key it is given, here 300 from
        // QSize(300, 200).
        QCOMPARE(fresh.ReadInteger(QStringLiteral("Width")), 300);
    }

    // A disk that takes no more: the message says so, and the settings stored before are kept whole.
    void aSettingsFileTheDiskRefusesSaysWhy()
    {
        TempProgramFolder folder;
        TRegistry reg;
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteString(QStringLiteral("SMS_Username"), QStringLiteral("before"));
        const QByteArray stored = []
        {
            QFile file(TRegistry::HiveFile(HKEY_CURRENT_USER));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();

        QString message;
        {
            // The limit is scoped to the one write, so the checks that follow, and the test's
            // clean-up, run without it. If no exception is thrown, message stays empty and the
            // comparison below fails.
            const FileSizeLimit limit(16 * 1024);
            QVERIFY(limit.IsSet());
            try
            {
                reg.WriteString(QStringLiteral("SMS_Username"), QString(20000, QLatin1Char('x')));
            }
            catch (const ERegistryException& e)
            {
                message = e.Message();
            }
        }

        // The reason is the system text for EFBIG; the file keeps its earlier bytes and the
        // in-memory value returns to "before".
        QCOMPARE(message,
                 QStringLiteral("Failed to set data for 'SMS_Username'.\r\nThe settings file\r\n%1\r\n"
                                "cannot be written: %2.")
                     .arg(TRegistry::HiveFile(HKEY_CURRENT_USER), qt_error_string(EFBIG)));
        QFile file(TRegistry::HiveFile(HKEY_CURRENT_USER));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), stored);
        QCOMPARE(reg.ReadString(QStringLiteral("SMS_Username")), QStringLiteral("before"));
    }

    // The file holds truncated JSON. It must read as an empty store, with no Software key, and
    // still accept a new key and value.
    void aDamagedFileReadsAsEmptyAndIsReplaced()
    {
        TempProgramFolder folder;
        QDir().mkpath(folder.path() + "config/Brenwick");
        QFile file(TRegistry::HiveFile(HKEY_CURRENT_USER));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("{\"keys\": {\"Software\": ");
        file.close();

        TRegistry reg;
        QVERIFY(!KeyExists(QStringLiteral("Software")));
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteInteger(QStringLiteral("Open"), 1);
        QCOMPARE(TRegistry().ReadInteger(QStringLiteral("Open")), 0); // a new object stands at the root
        TRegistry again;
        QVERIFY(again.OpenKey(kGuiKey, false));
        QCOMPARE(again.ReadInteger(QStringLiteral("Open")), 1);
    }

    // A damaged or oversized settings file is never written over: it is set aside (what it held kept
    // byte for byte), the user is told once, and the settings go on from their defaults.
    void aDamagedOrHugeFileIsSetAsideAndSaidOnce_data()
    {
        // Rows cover truncated JSON, bytes that are not text, valid JSON whose top level is not an
        // object, an earlier aside copy, and an oversized file.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<qint64>("size"); // the file is made this long with zeros when content is empty
        QTest::addColumn<bool>("earlierCopy");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("asideSuffix");
        QTest::newRow("cut off") << QByteArray("{\"keys\": {\"Software\": ") << qint64(0) << false
                                 << "is damaged"
                                 << ".damaged";
        QTest::newRow("garbage") << QByteArray("\x89PNG\r\n\x1a\n garbage \x00\xff") << qint64(0) << false
                                 << "is damaged"
                                 << ".damaged";
        QTest::newRow("JSON but no tree") << QByteArray("[1, 2, 3]") << qint64(0) << false << "is damaged"
                                          << ".damaged";
        // With ".damaged" already present, the new copy goes to ".damaged-2" and the older one is
        // left as it was.
        QTest::newRow("an earlier damaged copy is kept too")
            << QByteArray("not settings") << qint64(0) << true << "is damaged"
            << ".damaged-2";
        // The file is only resized to 300 × 1024 × 1024 bytes of zeros, so MB in the message means
        // 1024 × 1024 bytes shown to one decimal, hence "300.0 MB".
        QTest::newRow("300 MB") << QByteArray() << qint64(300) * 1024 * 1024 << false
                                << "is far too large to be a settings file (300.0 MB)"
                                << ".damaged";
    }
    // The write and read through reg show that the store goes on from empty after setting the file
    // aside; the notice list must hold exactly one entry naming the file, the fault and the aside
    // name.
    void aDamagedOrHugeFileIsSetAsideAndSaidOnce()
    {
        QFETCH(QByteArray, content);
        QFETCH(qint64, size);
        QFETCH(bool, earlierCopy);
        QFETCH(QString, fault);
        QFETCH(QString, asideSuffix);
        TempProgramFolder folder;
        QStringList notices;
        TRegistry::SetNotice([&](const QString& text) { notices << text; });
        const QString path = TRegistry::HiveFile(HKEY_CURRENT_USER);
        QDir().mkpath(QFileInfo(path).path());
        if (earlierCopy)
        {
            QFile older(path + ".damaged");
            QVERIFY(older.open(QIODevice::WriteOnly));
            older.write("an older one");
        }
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
            if (size > 0)
                QVERIFY(file.resize(size));
        }

        TRegistry reg;
        QVERIFY(!KeyExists(QStringLiteral("Software")));
        QVERIFY(reg.OpenKey(kGuiKey, true));
        reg.WriteInteger(QStringLiteral("Open"), 1);
        QCOMPARE(reg.ReadInteger(QStringLiteral("Open")), 1);
        TRegistry::SetNotice({});

        QCOMPARE(notices,
                 QStringList({QString("The settings file '%1' %2, so it was set aside as '%1%3'. The "
                                      "settings start again from their defaults.")
                                  .arg(path, fault, asideSuffix)}));
        // The large row compares only the size, since 300 MiB of zeros is not worth reading back;
        // the others compare the content byte for byte.
        QFile aside(path + asideSuffix);
        QVERIFY(aside.open(QIODevice::ReadOnly));
        if (size > 0)
            QCOMPARE(aside.size(), size);
        else
            QCOMPARE(aside.readAll(), content);
        if (earlierCopy)
        {
            QFile older(path + ".damaged");
            QVERIFY(older.open(QIODevice::ReadOnly));
            QCOMPARE(older.readAll(), QByteArray("an older one"));
        }
    }
};

// Runs each private slot as a test, once per data row; the moc include is needed because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestRegistry)
#include "tst_registry.moc"
