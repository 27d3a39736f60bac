/*
 * Tests the settings store, which is driven through OpenRegistry, SaveParam, LoadParam and
 * CloseRegistry, with every test slot working inside its own TempProgramFolder. Helpers in the
 * anonymous namespace reach past the store with a raw TRegistry and an independent Blowfish
 * encryption, so a test can compare what the store wrote with an exact expected text. Save and
 * Load each wrap a single call in its own open and close, so every Load reads the store's files
 * afresh. Tests cover round trips, file permissions, error texts for missing or unmakeable keys,
 * nested open and close counting, and the cipher key setting.
 */
#include "core/Blowfish.h"
#include "core/Registry.h"
#include "platform/sys/Registry.h"
#include "support/Caught.h"
#include "support/TempProgramFolder.h"

#include <QFileInfo>
#include <QtTest>

#include <sys/stat.h>

namespace
{

// Several expected error texts spell this name out, so renaming it means editing those strings
// too.
const QString kName = QStringLiteral("SMS_Password");

// The text stored for `name` in the store's key plus `subkey`, read past the store.
QString RawValue(const QString& name, const QString& subkey = QString(), TRootKey root = HKEY_CURRENT_USER)
{
    // Passes false as OpenKey's second argument, while the test writers below pass true, so a
    // missing key shows up as the marker text instead of being made; missingNamesAndKeys relies on
    // this.
    TRegistry registry;
    registry.SetRootKey(root);
    // An empty subkey reads the store's base key itself.
    if (!registry.OpenKey(kRegistryBaseKey + subkey, false))
        return QStringLiteral("<no key>");
    return registry.ValueExists(name) ? registry.ReadString(name) : QStringLiteral("<no value>");
}

// Predicts the store's stored text: Blowfish keyed with the raw bytes of `key` and a fixed IV, run
// through the same EncryptString the store's output is compared with.
QString EncryptedWith(const QByteArray& key, const QString& value)
{
    // The IV is constant, so the same key and value always give the same text, which the exact
    // QCOMPARE checks depend on.
    const std::uint32_t iv[2] = {0, 0};
    return CBlowFish(reinterpret_cast<const std::uint8_t*>(key.constData()), unsigned(key.size()), iv)
        .EncryptString(value);
}

// The permission bits of a file or folder.
int Mode(const QString& path)
{
    // Zero-initialised so that no field is left unset if stat fails.
    struct stat info
    {
    };
    // -1 can never equal 0600 or 0700, so a missing path fails the mode checks instead of passing
    // by chance.
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    // The mask keeps the permission bits plus setuid, setgid and sticky and drops the file-type
    // bits, e.g. a regular file's 0100600 becomes 0600.
    return int(info.st_mode & 07777);
}

// The last SaveParam argument picks the root: false writes under the current user, as
// subkeysAndRoots shows by passing true to reach HKEY_LOCAL_MACHINE.
void Save(const QString& name, const QString& value, bool encrypt = true, const QString& subkey = QString())
{
    OpenRegistry();
    SaveParam(name, value, subkey, encrypt, false);
    CloseRegistry();
}

// `decrypt` must match how the value was saved; the round-trip test passes the same flag to both.
QString Load(const QString& name, bool decrypt = true, const QString& subkey = QString())
{
    OpenRegistry();
    // The guard closes the store even when LoadParam throws, as it does in
    // aValueOfAnotherTypeRaisesTheRegistryError, so the next OpenRegistry starts from a closed
    // store.
    const auto close = qScopeGuard([] { CloseRegistry(); });
    return LoadParam(name, subkey, decrypt, false);
}

} // namespace

// Every test slot builds its own TempProgramFolder, so no stored value carries over from one slot
// to the next.
class TestSettingsStore : public QObject
{
    Q_OBJECT

private slots:
    void valuesRoundTripThroughAFreshStore_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("encrypt");
        // "one block exactly" is eight characters, one 8-byte Blowfish block; "long" repeats 17
        // characters 60 times, giving 1020.
        const QList<std::pair<const char*, QString>> values = {
            {"empty", QString()},
            {"plain", QStringLiteral("shop-user")},
            {"one block exactly", QStringLiteral("8letters")},
            {"non-ASCII", QString::fromUtf8("Grüße, Jürgen € 日本")},
            {"long", QStringLiteral("0123456789abcdef#").repeated(60)},
            {"blanks and quotes", QStringLiteral("  'a' \"b\"  ")},
        };
        // Each value makes two rows, encrypted and clear, twelve rows in all.
        for (const auto& [label, value] : values)
        {
            QTest::addRow("%s, encrypted", label) << value << true;
            QTest::addRow("%s, clear", label) << value << false;
        }
    }
    void valuesRoundTripThroughAFreshStore()
    {
        QFETCH(QString, value);
        QFETCH(bool, encrypt);
        TempProgramFolder folder;
        Save(kName, value, encrypt);
        // Closing freed the store's objects: the next open reads the file afresh.
        QCOMPARE(Load(kName, encrypt), value);

        // Read with a plain TRegistry, so this is the text as stored, not as LoadParam returns it.
        const QString raw = RawValue(kName);
        // Clear values, and empty values even when encryption is on, are expected to be stored
        // exactly as given.
        if (!encrypt || value.isEmpty())
        {
            QCOMPARE(raw, value);
            return;
        }
        // A fresh folder has no cipher key setting, so the built-in key must have been used.
        QCOMPARE(raw, EncryptedWith(kDefaultCipherKey, value));
        // Each 8-byte block is written as 16 upper-case hex digits, so the stored length is always
        // a whole multiple of 16.
        QVERIFY2(QRegularExpression("^([0-9A-F]{16})+$").match(raw).hasMatch(), qPrintable(raw));
        QVERIFY(!raw.contains(value));
    }

    // What another copy of the program wrote with the same key reads back, and the other way round.
    void valuesWrittenElsewhereReadBack()
    {
        // The scope closes the raw registry before Load opens the store.
        TempProgramFolder folder;
        {
            TRegistry registry;
            // true lets OpenKey make the base key, which does not exist yet in a fresh folder.
            QVERIFY(registry.OpenKey(kRegistryBaseKey, true));
            registry.WriteString(kName, EncryptedWith(kDefaultCipherKey, QStringLiteral("from elsewhere")));
        }
        QCOMPARE(Load(kName), QString("from elsewhere"));
    }

    void storeFilesAreTheOwnersOnly()
    {
        TempProgramFolder folder;
        Save(kName, QStringLiteral("secret"));
        // HiveFile gives the file that holds the given root's keys.
        const QString hive = TRegistry::HiveFile(HKEY_CURRENT_USER);
        QVERIFY(QFileInfo::exists(hive));
        QCOMPARE(Mode(hive), 0600);
        // Checks the folder as well, since a readable folder would expose the file's name and let
        // it be replaced.
        QCOMPARE(Mode(QFileInfo(hive).absolutePath()), 0700);
        QVERIFY(!QFileInfo(hive).absolutePath().isEmpty());
        QFile file(hive);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The value was saved encrypted, so its clear text must not show up anywhere in the file's
        // bytes.
        QVERIFY(!file.readAll().contains("secret"));
    }

    void missingNamesAndKeys()
    {
        TempProgramFolder folder;
        OpenRegistry();
        const auto close = qScopeGuard([] { CloseRegistry(); });
        bool missingKey = false;
        try
        {
            // Nothing has been saved yet, so the base key itself is missing and LoadParam raises
            // ERegistryKeyMissing; with an empty subkey the quoted key path ends in a backslash.
            LoadParam(QStringLiteral("SMS_Username"), QString(), true, false);
        }
        catch (const ERegistryKeyMissing& e)
        {
            missingKey = true;
            QCOMPARE(e.Message(), QString("Unable to load parameter 'SMS_Username' from the registry.\r\n"
                                          "Unable to open key 'Software\\Marrowgate\\Brenwick\\1.x\\'"));
        }
        QVERIFY(missingKey);
        // Loading creates nothing.
        QCOMPARE(RawValue(QStringLiteral("SMS_Username")), QString("<no key>"));

        // Saving another name makes the base key; after that, a name missing from an existing key
        // loads as an empty string rather than raising.
        SaveParam(QStringLiteral("Other"), QStringLiteral("x"), QString(), true, false);
        QCOMPARE(LoadParam(QStringLiteral("SMS_Username"), QString(), true, false), QString());
        // The subkey was never made, so loading from it still raises, naming the base path with
        // the subkey appended.
        QCOMPARE(CaughtMessage(
                     [] { LoadParam(QStringLiteral("Name"), QStringLiteral("Sub\\Key"), false, false); }),
                 QString("Unable to load parameter 'Name' from the registry.\r\n"
                         "Unable to open key 'Software\\Marrowgate\\Brenwick\\1.x\\Sub\\Key'"));
    }

    // A key that cannot be made says why, naming the settings folder.
    void aKeyThatCannotBeMadeSaysWhy()
    {
        TempProgramFolder folder;
        // The folder that holds the current user's hive file.
        const QString settings = QFileInfo(TRegistry::HiveFile(HKEY_CURRENT_USER)).path();
        // Only the parent is made; a plain file then takes the settings folder's own name, so the
        // store cannot make that folder.
        QVERIFY(QDir().mkpath(QFileInfo(settings).path()));
        QFile blocker(settings);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        OpenRegistry();
        const auto close = qScopeGuard([] { CloseRegistry(); });
        // The error carries three parts: the failed parameter, the key that could not be opened,
        // and the settings folder's path with the reason.
        QCOMPARE(
            CaughtMessage(
                []
                { SaveParam(QStringLiteral("SMS_Username"), QStringLiteral("x"), QString(), true, false); }),
            QString(
                "Unable to save parameter 'SMS_Username' to the registry.\r\n"
                "Unable to open key 'Software\\Marrowgate\\Brenwick\\1.x\\'.\r\n"
                "The settings folder\r\n%1\r\ncannot be made: something that is not a folder has its name.")
                .arg(settings));
    }

    void subkeysAndRoots()
    {
        TempProgramFolder folder;
        OpenRegistry();
        const auto close = qScopeGuard([] { CloseRegistry(); });
        // Encrypted, under the current user's SMS subkey.
        SaveParam(QStringLiteral("Value"), QStringLiteral("in sub"), QStringLiteral("SMS"), true, false);
        // Clear, under the machine root's base key.
        SaveParam(QStringLiteral("Value"), QStringLiteral("machine"), QString(), false, true);
        QCOMPARE(LoadParam(QStringLiteral("Value"), QStringLiteral("SMS"), true, false), QString("in sub"));
        QCOMPARE(LoadParam(QStringLiteral("Value"), QString(), false, true), QString("machine"));
        QCOMPARE(RawValue(QStringLiteral("Value"), QString(), HKEY_LOCAL_MACHINE), QString("machine"));
        // The current user's base key opens but holds no "Value", so the machine write did not
        // land there.
        QCOMPARE(RawValue(QStringLiteral("Value")), QString("<no value>"));
        // The machine root's hive file gets the same 0600 mode as the user's.
        QCOMPARE(Mode(TRegistry::HiveFile(HKEY_LOCAL_MACHINE)), 0600);
    }

    void aClosedStoreRefusesEverything()
    {
        TempProgramFolder folder;
        // Expected texts when the store is not open: the parameter, then the registry object that
        // could not be made.
        const QString save = "Unable to save parameter 'SMS_Password' to the registry.\r\n"
                             "Unable to create registry object.";
        const QString load = "Unable to load parameter 'SMS_Password' from the registry.\r\n"
                             "Unable to create registry object.";
        const auto trySave = [] { SaveParam(kName, QStringLiteral("x"), QString(), true, false); };
        const auto tryLoad = [] { LoadParam(kName, QString(), true, false); };
        QCOMPARE(CaughtMessage(trySave), save);
        QCOMPARE(CaughtMessage(tryLoad), load);
        // The refused save wrote nothing, not even the key.
        QCOMPARE(RawValue(kName), QString("<no key>"));

        // Opens nest: only the close that matches the first open closes the store.
        OpenRegistry();
        OpenRegistry();
        CloseRegistry();
        // CaughtMessage gives "<no error>" when the call raises nothing.
        QCOMPARE(CaughtMessage(trySave), QString("<no error>"));
        QCOMPARE(CaughtMessage(tryLoad), QString("<no error>"));
        CloseRegistry();
        QCOMPARE(CaughtMessage(trySave), save);
        QCOMPARE(CaughtMessage(tryLoad), load);

        // A close too many does not make the next open's store close early.
        CloseRegistry();
        OpenRegistry();
        OpenRegistry();
        CloseRegistry();
        QCOMPARE(CaughtMessage(tryLoad), QString("<no error>"));
        CloseRegistry();
        QCOMPARE(CaughtMessage(tryLoad), load);
    }

    void aValueOfAnotherTypeRaisesTheRegistryError()
    {
        TempProgramFolder folder;
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(kRegistryBaseKey, true));
            // An integer where LoadParam expects text.
            registry.WriteInteger(kName, 7);
        }
        // The type error reaches the caller as the registry raised it, without the "Unable to load
        // parameter" wrapping that missing keys get.
        QCOMPARE(CaughtMessage([] { Load(kName); }), QString("Invalid data type for 'SMS_Password'"));
        // The failed read left no key open: the next save lands in the store's key.
        OpenRegistry();
        SaveParam(QStringLiteral("After"), QStringLiteral("ok"), QString(), false, false);
        CloseRegistry();
        // "After" sits directly in the base key, so the store did not leave the failed read's key
        // as its current key.
        QCOMPARE(RawValue(QStringLiteral("After")), QString("ok"));
    }

    // The cipher key is a setting of the current user; without it the built-in key is used.
    void cipherKeyIsASetting()
    {
        TempProgramFolder folder;
        // Writes the key through a raw TRegistry under the current user's base key, where the
        // store looks for it.
        const auto setKey = [](const QString& key)
        {
            TRegistry registry;
            QVERIFY(registry.OpenKey(kRegistryBaseKey, true));
            registry.WriteString(kCipherKeyValue, key);
        };
        setKey(QStringLiteral("a site's own longer key"));
        Save(kName, QStringLiteral("secret"));
        // The setting's text is used as raw bytes through the QByteArray built from the literal.
        QCOMPARE(RawValue(kName), EncryptedWith("a site's own longer key", QStringLiteral("secret")));
        QCOMPARE(Load(kName), QString("secret"));

        // Another key makes the stored value unreadable.
        setKey(QString());
        QVERIFY(Load(kName) != QString("secret"));
        Save(kName, QStringLiteral("secret"));
        QCOMPARE(RawValue(kName), EncryptedWith(kDefaultCipherKey, QStringLiteral("secret")));
        // The built-in key is exactly 8 bytes long.
        QCOMPARE(QByteArray(kDefaultCipherKey).size(), 8);
    }
};

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settingsstore.moc"
