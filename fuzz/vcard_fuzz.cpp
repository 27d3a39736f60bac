// Feeds arbitrary bytes to the vCard reader and to the address book built on it: neither may crash,
// hang or read out of bounds, whatever a contact file holds.
#include "platform/addressbook/AddressBook.h"
#include "platform/addressbook/VCard.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryFile>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const TVCard& card : ReadVCards(bytes))
        for (const TVCardProperty& property : card.properties)
        {
            (void)property.Text();
            (void)property.Components();
        }

    // The same bytes through the address book: every row, every entry.
    static QTemporaryFile file;
    if (!file.isOpen() && !file.open())
        return 0;
    file.resize(0);
    file.seek(0);
    file.write(bytes);
    file.flush();
    std::unique_ptr<IAddrBook> book;
    QString error;
    if (WABOpen(file.fileName(), book, error) != S_OK)
        return 0;
    QByteArray pab;
    book->GetPAB(pab);
    ULONG type = 0;
    std::unique_ptr<IMAPIProp> container;
    if (book->OpenEntry(pab, MAPI_BEST_ACCESS, type, container) != S_OK || type != MAPI_ABCONT)
        __builtin_trap();
    std::unique_ptr<IMAPITable> table;
    static_cast<IABContainer*>(container.get())->GetContentsTable(0, table);
    ULONG count = 0;
    table->GetRowCount(0, count);
    SRowSet rows;
    table->QueryRows(int(count), 0, rows);
    if (rows.size() != qsizetype(count))
        __builtin_trap();
    for (const SRow& row : rows)
    {
        std::unique_ptr<IMAPIProp> entry;
        if (book->OpenEntry(row.lpProps.front().bin, 0, type, entry) != S_OK)
            __builtin_trap();
        QList<SPropValue> props;
        entry->GetProps(props);
    }
    return 0;
}
