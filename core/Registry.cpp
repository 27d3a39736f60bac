/*
 * Keeps the store's registry object and cipher as file-level singletons, with a count of opens.
 * OpenRegistry reads the cipher key from the store key and builds a cipher with a zero IV.
 * SaveParam and LoadParam set the root key, open the base key plus subkey, and encrypt or decrypt
 * through that cipher, with a guard that closes the key on every exit. CloseRegistry frees both
 * objects once the count falls back to zero.
 */
#include "core/Registry.h"

#include "core/Blowfish.h"
#include "core/ErrorHandling.h"
#include "platform/sys/Registry.h"

#include <QByteArray>
#include <memory>

const QString kRegistryBaseKey = QStringLiteral("Software\\Marrowgate\\Brenwick\\1.x\\");
const QString kCipherKeyValue = QStringLiteral("CipherKey");
const char* const kDefaultCipherKey = "brenwick";

namespace
{

// Declared in this order so that the cipher goes first at program end.
std::unique_ptr<TRegistry> g_pRegistry;
std::unique_ptr<CBlowFish> g_pBlowFish;
int g_openCount = 0;

// The cipher key set for the current user, else the built-in one; at most the cipher's 56 bytes count.
QByteArray CipherKey(TRegistry& registry)
{
    QByteArray key;
    if (registry.OpenKey(kRegistryBaseKey, false))
    {
        key = registry.ReadString(kCipherKeyValue).toUtf8();
        registry.CloseKey();
    }
    // Falling back when the key is empty means the cipher never gets a zero-length key, so its
    // constructor does not throw here.
    return key.isEmpty() ? QByteArray(kDefaultCipherKey) : key;
}

// Closes the open key however the read or write ends.
struct KeyCloser
{
    TRegistry& registry;
    ~KeyCloser() { registry.CloseKey(); }
};

TRootKey RootKey(bool localMachine)
{
    return localMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

} // namespace

void OpenRegistry()
{
    // Both objects are built in locals first; if either construction throws, the globals keep what
    // they held and the count does not change.
    auto registry = std::make_unique<TRegistry>();
    const QByteArray key = CipherKey(*registry);
    const std::uint32_t iv[2] = {0, 0};
    auto cipher = std::make_unique<CBlowFish>(reinterpret_cast<const std::uint8_t*>(key.constData()),
                                              unsigned(key.size()), iv);
    g_pRegistry = std::move(registry);
    g_pBlowFish = std::move(cipher);
    ++g_openCount;
}

void CloseRegistry()
{
    // A close without its open must not leave the next open's objects to an early close.
    if (g_openCount > 0)
        --g_openCount;
    // Open, open, close leaves the count at 1 and keeps the objects; the next close reaches 0 and
    // frees them. A surplus close stays at 0 and only resets pointers that are already empty.
    if (g_openCount >= 1)
        return;
    g_pBlowFish.reset();
    g_pRegistry.reset();
}

void SaveParam(const QString& name, const QString& value, const QString& subkey, bool encrypt,
               bool localMachine)
{
    const QByteArray printableName = name.toUtf8();
    if (!g_pRegistry)
        ThrowError("Unable to save parameter '%s' to the registry.\r\nUnable to create registry object.",
                   printableName.constData());
    // The registry object is shared, so each call sets its own root; otherwise the root of an
    // earlier call would carry over.
    g_pRegistry->SetRootKey(RootKey(localMachine));
    const QString key = kRegistryBaseKey + subkey;
    if (!g_pRegistry->OpenKey(key, true))
    {
        const QString why = g_pRegistry->LastError();
        // The reason is appended only when LastError is non-empty; the temporary behind
        // qUtf8Printable lives until the call ends.
        ThrowError("Unable to save parameter '%s' to the registry.\r\nUnable to open key '%s'%s",
                   printableName.constData(), key.toUtf8().constData(),
                   why.isEmpty() ? "" : qUtf8Printable(QStringLiteral(".\r\n") + why + QLatin1Char('.')));
    }
    // Built only after a successful OpenKey, so it closes just a key that was opened, whether
    // WriteString returns or throws.
    const KeyCloser closer{*g_pRegistry};
    // Empty values skip encryption, and LoadParam skips decryption for empty text, so an empty
    // value stays empty both ways.
    g_pRegistry->WriteString(name, encrypt && !value.isEmpty() ? g_pBlowFish->EncryptString(value) : value);
}

QString LoadParam(const QString& name, const QString& subkey, bool decrypt, bool localMachine)
{
    const QByteArray printableName = name.toUtf8();
    if (!g_pRegistry)
        ThrowError("Unable to load parameter '%s' from the registry.\r\nUnable to create registry object.",
                   printableName.constData());
    g_pRegistry->SetRootKey(RootKey(localMachine));
    const QString key = kRegistryBaseKey + subkey;
    if (!g_pRegistry->OpenKey(key, false))
        throw ERegistryKeyMissing(
            FormatText("Unable to load parameter '%s' from the registry.\r\nUnable to open key '%s'",
                       printableName.constData(), key.toUtf8().constData()));
    const KeyCloser closer{*g_pRegistry};
    const QString text = g_pRegistry->ReadString(name);
    return decrypt && !text.isEmpty() ? g_pBlowFish->DecryptString(text) : text;
}
