#include "platform/sys/Registry.h"

#include "platform/sys/Files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QSet>
#include <cerrno>
#include <functional>
#include <optional>
#include <utility>
#include <sys/stat.h>
#include <unistd.h>

// A hive file is one JSON object per key: {"keys": {name: key...}, "values": {name: {"type", "data"}}}.
namespace
{

const QString kKeys = QStringLiteral("keys");
const QString kValues = QStringLiteral("values");
const QString kType = QStringLiteral("type");
const QString kData = QStringLiteral("data");

QString ConfigFolder()
{
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + QStringLiteral("/.config");
    return base + QStringLiteral("/Brenwick");
}

QString RootName(TRootKey rootKey)
{
    return rootKey == HKEY_LOCAL_MACHINE ? QStringLiteral("HKEY_LOCAL_MACHINE")
                                         : QStringLiteral("HKEY_CURRENT_USER");
}

// A settings file holds a few kilobytes. One past this size is not ours; the store never writes one that
// big either, so whatever it writes it reads again.
constexpr qint64 kHiveSizeLimit = 16 * 1024 * 1024;

std::function<void(const QString&)>& SettingsNotice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

void Notify(const QString& text)
{
    if (SettingsNotice())
        SettingsNotice()(text);
    else
        qWarning("%s", qUtf8Printable(text));
}

// What a file was when last read or written: another process that rewrites it changes one of these.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    bool operator==(const FileStamp&) const = default;
};

FileStamp StampOf(const QString& path)
{
    struct stat info
    {
    };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

// The tree of each file as this process last read or wrote it. Every call still sees the file as it is
// now, since a changed file has another stamp, but an unchanged one is not parsed again on each call: a
// large settings file read and rewritten once per value made closing the program take seconds.
struct CachedHive
{
    FileStamp stamp;
    QJsonObject hive;
};

QHash<QString, CachedHive>& HiveCache()
{
    static QHash<QString, CachedHive> cache;
    return cache;
}

void Remember(const QString& path, const QJsonObject& hive)
{
    const FileStamp stamp = StampOf(path);
    if (stamp.exists)
        HiveCache().insert(path, {stamp, hive});
    else
        HiveCache().remove(path);
}

// Damaged files that could not be moved aside, as they were when found (size, time): never read again,
// never written over.
QHash<QString, QPair<qint64, QDateTime>>& StuckFiles()
{
    static QHash<QString, QPair<qint64, QDateTime>> stuck;
    return stuck;
}

QPair<qint64, QDateTime> Stamp(const QString& path)
{
    const QFileInfo info(path);
    return qMakePair(info.size(), info.lastModified());
}

bool IsStuck(const QString& path)
{
    const auto found = StuckFiles().constFind(path);
    return found != StuckFiles().constEnd() && QFileInfo::exists(path) && *found == Stamp(path);
}

// Moves a damaged file out of the way, so that what the user had is kept rather than written over, and
// says so once.
void SetAside(const QString& path, const QString& fault)
{
    QString aside = path + QStringLiteral(".damaged");
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = path + QStringLiteral(".damaged-%1").arg(n);
    const QString shown = QDir::toNativeSeparators(path);
    if (QFile::rename(path, aside))
    {
        Notify(
            QStringLiteral("The settings file '%1' %2, so it was set aside as '%3'. The settings start again "
                           "from their defaults.")
                .arg(shown, fault, QDir::toNativeSeparators(aside)));
        return;
    }
    StuckFiles().insert(path, Stamp(path));
    Notify(
        QStringLiteral("The settings file '%1' %2 and could not be set aside. The settings start from their "
                       "defaults and are not stored until the file is moved away.")
            .arg(shown, fault));
}

// Trees written while writes are held back (TRegistry::TDeferredWrites), by file, and how many holders
// there are.
QHash<QString, QJsonObject>& PendingHives()
{
    static QHash<QString, QJsonObject> pending;
    return pending;
}
int g_deferDepth = 0;

// A missing or unreadable file reads as an empty tree, so settings never stop the program; a damaged or
// oversized one is set aside first.
QJsonObject LoadHive(TRootKey rootKey)
{
    const QString path = TRegistry::HiveFile(rootKey);
    const auto pending = PendingHives().constFind(path);
    if (pending != PendingHives().constEnd())
        return *pending;
    if (IsStuck(path))
        return {};
    const FileStamp stamp = StampOf(path);
    const auto cached = HiveCache().constFind(path);
    if (stamp.exists && cached != HiveCache().constEnd() && cached->stamp == stamp)
        return cached->hive;
    QByteArray bytes;
    const TLimitedRead read = ReadLimitedFile(path, kHiveSizeLimit, bytes);
    if (read == TLimitedRead::Unreadable)
        return {};
    if (read == TLimitedRead::TooLarge)
    {
        SetAside(path, QStringLiteral("is far too large to be a settings file (%1)")
                           .arg(FileSizeText(QFileInfo(path).size())));
        return {};
    }
    if (bytes.trimmed().isEmpty())
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error == QJsonParseError::NoError && document.isObject())
    {
        // The stamp from before the read: a change made meanwhile shows as another stamp next time.
        HiveCache().insert(path, {stamp, document.object()});
        return document.object();
    }
    SetAside(path, QStringLiteral("is damaged"));
    return {};
}

constexpr QFileDevice::Permissions kOthersAccess = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                   QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                   QFileDevice::WriteOther | QFileDevice::ExeOther;

// The settings may hold secrets, so their folder is the owner's alone, also when it was made by someone else
// or opened up later.
void CloseToOthers(const QString& folder)
{
    const QFileDevice::Permissions permissions = QFile::permissions(folder);
    if (permissions & kOthersAccess)
        QFile::setPermissions(folder, permissions & ~kOthersAccess);
}

// Makes the settings folder when missing; an empty text when it is there, else why it cannot be.
QString EnsureFolder(const QString& folder)
{
    const QFileInfo info(folder);
    if (info.isDir())
    {
        CloseToOthers(folder);
        return QString();
    }
    if (info.exists() || info.isSymLink())
        return QStringLiteral("something that is not a folder has its name");
    errno = 0;
    if (!QDir().mkpath(folder))
        return errno ? qt_error_string(errno) : QStringLiteral("its place is taken or locked");
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return QString();
}

// Writes the tree to `path`; false with the reason in plain words when it cannot.
bool WriteHive(const QString& path, const QJsonObject& hive, QString* why)
{
    const auto fails = [why](const QString& what, const QString& reason)
    {
        if (why)
            *why = what + QStringLiteral(": ") + reason;
        return false;
    };
    const QString unwritable =
        QStringLiteral("The settings file\r\n%1\r\ncannot be written").arg(QDir::toNativeSeparators(path));
    // A damaged file that could not be moved aside is never written over.
    if (IsStuck(path))
        return fails(unwritable, QStringLiteral("it is damaged and could not be moved aside"));
    const QString folderFault = EnsureFolder(ConfigFolder());
    if (!folderFault.isEmpty())
        return fails(QStringLiteral("The settings folder\r\n%1\r\ncannot be made")
                         .arg(QDir::toNativeSeparators(ConfigFolder())),
                     folderFault);
    // Compact: indentation grows with the depth of the keys, and a deep tree written indented can outgrow
    // the size the store reads.
    const QByteArray text = QJsonDocument(hive).toJson(QJsonDocument::Compact);
    if (text.size() > kHiveSizeLimit)
        return fails(unwritable, QStringLiteral("the settings would take %1, more than a settings file may")
                                     .arg(FileSizeText(text.size())));
    // Unbuffered, so that a write the disk refuses is seen here rather than lost in the commit's flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fails(unwritable, file.errorString());
    // Before any byte is written: the settings may hold secrets.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fails(unwritable, file.errorString());
    if (!WriteWhole(file, text))
        return fails(unwritable, file.errorString());
    if (!file.commit())
        return fails(unwritable, file.errorString());
    Remember(path, hive);
    return true;
}

// Stores the tree, or holds it until the writes held back are let through.
bool StoreHive(TRootKey rootKey, const QJsonObject& hive, QString* why = nullptr)
{
    const QString path = TRegistry::HiveFile(rootKey);
    if (g_deferDepth > 0 && !IsStuck(path))
    {
        PendingHives().insert(path, hive);
        return true;
    }
    return WriteHive(path, hive, why);
}

// The stored spelling of `name` among the members of `map`.
std::optional<QString> StoredName(const QJsonObject& map, const QString& name)
{
    for (auto it = map.begin(); it != map.end(); ++it)
    {
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.key();
    }
    return std::nullopt;
}

std::optional<QJsonObject> FindNode(const QJsonObject& root, const QStringList& path)
{
    QJsonObject node = root;
    for (const QString& part : path)
    {
        const QJsonObject keys = node.value(kKeys).toObject();
        const std::optional<QString> stored = StoredName(keys, part);
        if (!stored)
            return std::nullopt;
        node = keys.value(*stored).toObject();
    }
    return node;
}

using NodeChange = std::function<bool(QJsonObject&)>;

// Applies `change` to the key at `path`, creating missing keys when `create` is set. False when a key is
// missing or the change refuses.
bool ChangeNode(QJsonObject& node, const QStringList& path, const NodeChange& change, bool create)
{
    if (path.isEmpty())
        return change(node);
    QJsonObject keys = node.value(kKeys).toObject();
    const QString stored = StoredName(keys, path.first()).value_or(path.first());
    if (!create && !keys.contains(stored))
        return false;
    QJsonObject child = keys.value(stored).toObject();
    if (!ChangeNode(child, path.mid(1), change, create))
        return false;
    keys.insert(stored, child);
    node.insert(kKeys, keys);
    return true;
}

bool UpdateHive(TRootKey rootKey, const QStringList& path, const NodeChange& change, bool create,
                QString* why = nullptr)
{
    QJsonObject hive = LoadHive(rootKey);
    if (!ChangeNode(hive, path, change, create))
        return false;
    return StoreHive(rootKey, hive, why);
}

QString TypeName(TRegDataType type)
{
    switch (type)
    {
    case TRegDataType::rdString:
        return QStringLiteral("string");
    case TRegDataType::rdInteger:
        return QStringLiteral("integer");
    case TRegDataType::rdBinary:
        return QStringLiteral("binary");
    case TRegDataType::rdUnknown:
        break;
    }
    return QString();
}

TRegDataType TypeOf(const QJsonObject& value)
{
    const QString name = value.value(kType).toString();
    for (TRegDataType type : {TRegDataType::rdString, TRegDataType::rdInteger, TRegDataType::rdBinary})
    {
        if (name == TypeName(type))
            return type;
    }
    return TRegDataType::rdUnknown;
}

ERegistryException InvalidType(const QString& name)
{
    return ERegistryException(QStringLiteral("Invalid data type for '%1'").arg(name));
}

} // namespace

TRegistry::TRegistry() = default;

TRegistry::~TRegistry() = default;

void TRegistry::SetRootKey(TRootKey rootKey)
{
    CloseKey();
    m_rootKey = rootKey;
}

void TRegistry::SetNotice(std::function<void(const QString&)> notice)
{
    SettingsNotice() = std::move(notice);
}

void TRegistry::TellUnsaved(const QString& why)
{
    static QSet<QString> told;
    if (why.isEmpty() || told.contains(why))
        return;
    told.insert(why);
    Notify(why +
           QStringLiteral(".\r\n\r\nSettings and window layouts are not kept until this is put right."));
}

TRegistry::TDeferredWrites::TDeferredWrites()
{
    ++g_deferDepth;
}

TRegistry::TDeferredWrites::~TDeferredWrites()
{
    if (--g_deferDepth > 0)
        return;
    const QHash<QString, QJsonObject> pending = std::exchange(PendingHives(), {});
    for (auto it = pending.begin(); it != pending.end(); ++it)
    {
        QString why;
        if (!WriteHive(it.key(), it.value(), &why))
            TellUnsaved(why);
    }
}

void TRegistry::CheckStoreWritable()
{
    const QString folder = ConfigFolder();
    const QString shown = QDir::toNativeSeparators(folder);
    const QString fault = EnsureFolder(folder);
    if (!fault.isEmpty())
    {
        TellUnsaved(QStringLiteral("The settings folder\r\n%1\r\ncannot be made: %2").arg(shown, fault));
        return;
    }
    if (::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0)
        TellUnsaved(QStringLiteral("The settings folder\r\n%1\r\ncannot be written: %2")
                        .arg(shown, qt_error_string(errno)));
}

QString TRegistry::HiveFile(TRootKey rootKey)
{
    return ConfigFolder() + QLatin1Char('/') + RootName(rootKey) + QStringLiteral(".json");
}

QStringList TRegistry::CurrentParts() const
{
    return m_currentPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}

QStringList TRegistry::ResolvePath(const QString& key) const
{
    const QStringList parts = key.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (key.startsWith(QLatin1Char('\\')) || !m_hasCurrentKey)
        return parts;
    return CurrentParts() + parts;
}

bool TRegistry::OpenKey(const QString& key, bool canCreate)
{
    const QStringList path = ResolvePath(key);
    const bool exists = FindNode(LoadHive(m_rootKey), path).has_value();
    m_lastError.clear();
    if (!exists)
    {
        if (!canCreate)
            return false;
        if (!UpdateHive(
                m_rootKey, path, [](QJsonObject&) { return true; }, true, &m_lastError))
            return false;
    }
    m_currentPath = path.join(QLatin1Char('\\'));
    m_hasCurrentKey = true;
    return true;
}

void TRegistry::CloseKey()
{
    m_currentPath.clear();
    m_hasCurrentKey = false;
}

namespace
{

std::optional<QJsonObject> FindValue(TRootKey rootKey, const QStringList& path, const QString& name)
{
    const std::optional<QJsonObject> node = FindNode(LoadHive(rootKey), path);
    if (!node)
        return std::nullopt;
    const QJsonObject values = node->value(kValues).toObject();
    const std::optional<QString> stored = StoredName(values, name);
    if (!stored)
        return std::nullopt;
    return values.value(*stored).toObject();
}

// The value's data when it has the type asked for; nothing when it is missing; throws for another type.
std::optional<QJsonValue> ReadTyped(TRootKey rootKey, const QStringList& path, const QString& name,
                                    TRegDataType type)
{
    const std::optional<QJsonObject> value = FindValue(rootKey, path, name);
    if (!value)
        return std::nullopt;
    if (TypeOf(*value) != type)
        throw InvalidType(name);
    return value->value(kData);
}

void WriteTyped(TRootKey rootKey, const QStringList& path, const QString& name, TRegDataType type,
                const QJsonValue& data, QString& why)
{
    why.clear();
    const bool stored = UpdateHive(
        rootKey, path,
        [&](QJsonObject& node)
        {
            QJsonObject values = node.value(kValues).toObject();
            // A value keeps the spelling it was created with.
            const QString stored = StoredName(values, name).value_or(name);
            values.insert(stored, QJsonObject{{kType, TypeName(type)}, {kData, data}});
            node.insert(kValues, values);
            return true;
        },
        true, &why);
    if (!stored)
        throw ERegistryException(
            QStringLiteral("Failed to set data for '%1'").arg(name) +
            (why.isEmpty() ? QString() : QStringLiteral(".\r\n") + why + QLatin1Char('.')));
}

} // namespace

bool TRegistry::ValueExists(const QString& name) const
{
    return FindValue(m_rootKey, CurrentParts(), name).has_value();
}

QString TRegistry::ReadString(const QString& name) const
{
    const std::optional<QJsonValue> data = ReadTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdString);
    return data ? data->toString() : QString();
}

int TRegistry::ReadInteger(const QString& name, int defaultValue) const
{
    const std::optional<QJsonValue> data =
        ReadTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdInteger);
    return data ? data->toInt(defaultValue) : defaultValue;
}

bool TRegistry::ReadBool(const QString& name, bool defaultValue) const
{
    return ReadInteger(name, defaultValue ? 1 : 0) != 0;
}

QByteArray TRegistry::ReadBinaryData(const QString& name) const
{
    const std::optional<QJsonValue> data = ReadTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdBinary);
    return data ? QByteArray::fromBase64(data->toString().toLatin1()) : QByteArray();
}

void TRegistry::WriteString(const QString& name, const QString& value)
{
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdString, value, m_lastError);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdInteger, value, m_lastError);
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdBinary, QString::fromLatin1(value.toBase64()),
               m_lastError);
}
