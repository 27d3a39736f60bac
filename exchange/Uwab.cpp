/*
 * Opens an address book through WABOpen and hands out its default container, turning every failed
 * step into an exception with a message.
 */
#include "exchange/Uwab.h"

#include "platform/sys/Exception.h"

CWABAccess::CWABAccess(const QString& fileName)
{
    if (fileName.isEmpty())
        throw Exception(QStringLiteral("Unable to load the address book: no address book file was chosen."));
    QString error;
    // A success code that comes with no object is refused as well, so m_pAddrBook is set whenever
    // construction succeeds.
    if (WABOpen(fileName, m_pAddrBook, error) != S_OK || !m_pAddrBook)
        throw Exception(QStringLiteral("Unable to load the address book: ") + error);
}

CWABAccess::~CWABAccess() = default;

std::unique_ptr<IABContainer> CWABAccess::GetPAB()
{
    QByteArray entryId;
    if (m_pAddrBook->GetPAB(entryId) != S_OK)
        throw Exception(QStringLiteral("Unable to get default WAB container: Unable to obtain PAB"));
    ULONG objectType = 0;
    std::unique_ptr<IMAPIProp> object;
    if (m_pAddrBook->OpenEntry(entryId, MAPI_BEST_ACCESS, objectType, object) != S_OK ||
        objectType != MAPI_ABCONT || !dynamic_cast<IABContainer*>(object.get()))
        throw Exception(QStringLiteral("Unable to get default WAB container"));
    // The dynamic_cast above has proved the type, so the released pointer can be narrowed.
    // Ownership passes to the caller.
    return std::unique_ptr<IABContainer>(static_cast<IABContainer*>(object.release()));
}
