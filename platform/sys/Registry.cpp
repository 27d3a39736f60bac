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
#include <cerrno>
#include <functional>
#include <optional>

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

// A settings file holds a few kilobytes. One past this size is not ours, and reading it on every call
// would stall the program.
constexpr qint64 kHiveSizeLimit = 16 * 1024 * 1024;

std::function<void(const QString&)>& DamageNotice()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

void Notify(const QString& text)
{
    if (DamageNotice())
        DamageNotice()(text);
    else
        qWarning("%s", qUtf8Printable(text));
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

// A missing or unreadable file reads as an empty tree, so settings never stop the program; a damaged or
// oversized one is set aside first.
QJsonObject LoadHive(TRootKey rootKey)
{
    const QString path = TRegistry::HiveFile(rootKey);
    if (IsStuck(path))
        return {};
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
        return document.object();
    SetAside(path, QStringLiteral("is damaged"));
    return {};
}

bool EnsureFolder(const QString& folder)
{
    if (QDir(folder).exists())
        return true;
    if (!QDir().mkpath(folder))
        return false;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return true;
}

// Stores the tree; false with the reason in plain words when it cannot.
bool StoreHive(TRootKey rootKey, const QJsonObject& hive, QString* why = nullptr)
{
    const QString path = TRegistry::HiveFile(rootKey);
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
    errno = 0;
    if (!EnsureFolder(ConfigFolder()))
        return fails(QStringLiteral("The settings folder\r\n%1\r\ncannot be made")
                         .arg(QDir::toNativeSeparators(ConfigFolder())),
                     errno ? qt_error_string(errno) : QStringLiteral("its place is taken or locked"));
    // Unbuffered, so that a write the disk refuses is seen here rather than lost in the commit's flush.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fails(unwritable, file.errorString());
    // Before any byte is written: the settings may hold secrets.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return fails(unwritable, file.errorString());
    const QByteArray text = QJsonDocument(hive).toJson(QJsonDocument::Indented);
    if (!WriteWhole(file, text))
        return fails(unwritable, file.errorString());
    if (!file.commit())
        return fails(unwritable, file.errorString());
    return true;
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

void TRegistry::SetDamageNotice(std::function<void(const QString&)> notice)
{
    DamageNotice() = std::move(notice);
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
    if (!exists)
    {
        if (!canCreate)
            return false;
        if (!UpdateHive(
                m_rootKey, path, [](QJsonObject&) { return true; }, true))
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
                const QJsonValue& data)
{
    QString why;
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
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdString, value);
}

void TRegistry::WriteInteger(const QString& name, int value)
{
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdInteger, value);
}

void TRegistry::WriteBool(const QString& name, bool value)
{
    WriteInteger(name, value ? 1 : 0);
}

void TRegistry::WriteBinaryData(const QString& name, const QByteArray& value)
{
    WriteTyped(m_rootKey, CurrentParts(), name, TRegDataType::rdBinary,
               QString::fromLatin1(value.toBase64()));
}
