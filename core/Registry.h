#pragma once
// The program's settings store: text values under "Software\Marrowgate\Brenwick\1.x\" of the current user's
// (or the local machine's) registry, optionally encrypted with the store's cipher and kept as uppercase
// hexadecimal text. Open the store, save or load any number of values, close it again; opens may nest.
//
// The encryption hides a value from a glance, no more: the cipher key is a setting ("CipherKey" in the
// store's key of the current user) whose default is built into the program. The store's files are
// readable by their owner only.
#include "platform/sys/Exception.h"

#include <QString>

// The key every value of the store lives under; a subkey is appended to it as given.
extern const QString kRegistryBaseKey;
// The value that holds the cipher key, and the key used when it is missing or empty.
extern const QString kCipherKeyValue;
extern const char* const kDefaultCipherKey;

// Raised by LoadParam when the value's key does not exist; its message is the store's usual one.
class ERegistryKeyMissing : public Exception
{
public:
    using Exception::Exception;
};

// Makes a fresh registry object and cipher (also when the store is open already, replacing the ones held)
// and counts one more open.
void OpenRegistry();
// Counts one open less; the close that matches the first open frees the registry object and the cipher.
void CloseRegistry();

// Writes `value` as a string value `name` of the store's key plus `subkey`, creating the key when needed.
// With `encrypt` a non-empty value is written encrypted; an empty one is always written empty.
void SaveParam(const QString& name, const QString& value, const QString& subkey, bool encrypt,
               bool localMachine);
// Reads the string value `name`; a missing value reads as empty. With `decrypt` a non-empty text is
// decrypted. A missing key raises ERegistryKeyMissing.
QString LoadParam(const QString& name, const QString& subkey, bool decrypt, bool localMachine);
