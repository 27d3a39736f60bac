#pragma once
// A registry of keys and typed values, kept in files of the user's settings folder: one file a root key,
// "$XDG_CONFIG_HOME/Brenwick/HKEY_CURRENT_USER.json" (XDG_CONFIG_HOME defaults to ~/.config), readable and
// writable by its owner only. Key paths use backslashes ("Software\\Marrowgate\\Brenwick\\1.x\\GUI"); key
// and value names are matched without regard to letter case and keep the case they were created with.
// Every call reads the file afresh and every write stores it at once, so several registry objects of one
// process always agree.
#include "platform/sys/Exception.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

enum TRootKey
{
    HKEY_CURRENT_USER,
    HKEY_LOCAL_MACHINE
};

enum class TRegDataType
{
    rdUnknown, // no such value
    rdString,
    rdInteger,
    rdBinary
};

// A value of another type than asked for ("Invalid data type for 'X'"), or a value that could not be
// stored ("Failed to set data for 'X'").
class ERegistryException : public Exception
{
public:
    using Exception::Exception;
};

class TRegistry
{
public:
    // The current user's root, no key open.
    TRegistry();
    ~TRegistry();
    TRegistry(const TRegistry&) = delete;
    TRegistry& operator=(const TRegistry&) = delete;

    TRootKey RootKey() const { return m_rootKey; }
    // Closes the open key.
    void SetRootKey(TRootKey rootKey);

    // The file that holds a root key's tree.
    static QString HiveFile(TRootKey rootKey);
    // Told, once, when a settings file is damaged or far too large to be one (the file is then set aside,
    // renamed "….damaged", and the settings start from their defaults), and once for each reason the
    // settings cannot be stored (TellUnsaved). Without a handler the text goes to the log.
    static void SetNotice(std::function<void(const QString&)> notice);
    // Tells the notice, once for each reason, that settings are not being kept: `why` names the folder or
    // file and the cause. An empty text tells nothing.
    static void TellUnsaved(const QString& why);
    // While one of these lives, values written are kept in memory, read back from there, and stored once
    // when the last of them goes, instead of the whole file being rewritten for each value (closing the
    // program writes every window's layout). A failure then is told through TellUnsaved.
    class TDeferredWrites
    {
    public:
        TDeferredWrites();
        ~TDeferredWrites();
        TDeferredWrites(const TDeferredWrites&) = delete;
        TDeferredWrites& operator=(const TDeferredWrites&) = delete;
    };
    // Makes the settings folder when missing and tells, once, when it cannot be made or written, so that a
    // user whose settings will not be kept hears it at start-up rather than finding out later.
    static void CheckStoreWritable();

    // Opens a key: a path starting with '\' is taken from the root, any other from the open key (from the
    // root when none is open). canCreate creates the missing keys of the path. False when the key does not
    // exist and may not be created, or cannot be stored.
    bool OpenKey(const QString& key, bool canCreate);
    void CloseKey();
    // Values of the open key (of the root when none is open).
    bool ValueExists(const QString& name) const;

    // A missing value reads as "", the default, or an empty array; a value of another type throws.
    QString ReadString(const QString& name) const;
    int ReadInteger(const QString& name, int defaultValue = 0) const;
    bool ReadBool(const QString& name, bool defaultValue = false) const; // kept as an integer 0 or 1
    QByteArray ReadBinaryData(const QString& name) const;

    // Writing creates the open key when it was deleted meanwhile; a write that cannot be stored throws.
    void WriteString(const QString& name, const QString& value);
    void WriteInteger(const QString& name, int value);
    void WriteBool(const QString& name, bool value);
    void WriteBinaryData(const QString& name, const QByteArray& value);

    // Why the last OpenKey that could not create its key, or the last write, failed: the folder or file and
    // the cause; empty after a success.
    QString LastError() const { return m_lastError; }

private:
    QStringList ResolvePath(const QString& key) const;
    QStringList CurrentParts() const;

    TRootKey m_rootKey = HKEY_CURRENT_USER;
    QString m_currentPath;
    bool m_hasCurrentKey = false;
    QString m_lastError;
};
