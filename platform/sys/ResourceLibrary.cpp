/*
 * Loads a compiled Qt resource bundle named after a library and reads strings and bitmaps from it.
 * The constructor maps the name to a .rcc file, checks that it exists and opens, then registers it
 * under a fresh root. A failure sets an error code and leaves no root. Lookups build paths under
 * that root, and the destructor unregisters it.
 */
#include "platform/sys/ResourceLibrary.h"

#include "platform/sys/Files.h"

#include <QFile>
#include <QFileInfo>
#include <QResource>

namespace
{

// "Ostrel.dll" and "Ostrel" both name the bundle "Ostrel.rcc".
QString BundleName(const QString& libraryName)
{
    QString name = QFileInfo(libraryName).fileName();
    // Only a .dll suffix is dropped, in any letter case: "Ostrel.DLL" gives "Ostrel.rcc".
    if (name.endsWith(QStringLiteral(".dll"), Qt::CaseInsensitive))
        name.chop(4);
    return name + QStringLiteral(".rcc");
}

// Every loaded library gets a root of its own, so two loads of one file never share or free each other.
QString NewRoot()
{
    static int next = 0;
    return QStringLiteral("/brenwick-resource-library-%1").arg(++next);
}

} // namespace

TResourceLibrary::TResourceLibrary(const QString& folder, const QString& libraryName)
    : m_fileName(IncludeTrailingPathDelimiter(folder) + BundleName(libraryName))
{
    const QFileInfo info(m_fileName);
    if (!info.isFile())
    {
        m_errorCode = ErrorModNotFound;
        return;
    }
    // Opened only to tell a file that cannot be read from one that is not a bundle.
    QFile probe(m_fileName);
    if (!probe.open(QIODevice::ReadOnly))
    {
        m_errorCode = ErrorAccessDenied;
        return;
    }
    probe.close();
    const QString root = NewRoot();
    if (!QResource::registerResource(m_fileName, root))
    {
        m_errorCode = ErrorBadExeFormat;
        return;
    }
    m_root = root;
}

TResourceLibrary::~TResourceLibrary()
{
    if (Loaded())
        QResource::unregisterResource(m_fileName, m_root);
}

QString TResourceLibrary::LoadString(int id, int bufferSize) const
{
    if (!Loaded() || bufferSize <= 1)
        return QString();
    QFile file(QStringLiteral(":%1/strings/%2").arg(m_root).arg(id));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // bufferSize counts a terminator, so at most bufferSize - 1 characters come back: 5 gives 4.
    return QString::fromUtf8(file.readAll()).left(bufferSize - 1);
}

QImage TResourceLibrary::LoadBitmap(const QString& name) const
{
    QImage image;
    if (Loaded())
        image.load(QStringLiteral(":%1/bitmaps/%2").arg(m_root, name));
    // A bitmap that is missing, cannot be decoded, or comes from an unloaded bundle throws the
    // same way.
    if (image.isNull())
        throw EResNotFound(QStringLiteral("Resource %1 not found").arg(name));
    return image;
}
