/*
 * Writes zip archives through libzip and rewrites the size an entry declares in the bytes of a
 * written archive.
 */
#include "ZipFiles.h"

#include <QFile>
#include <QtEndian>
#include <QtTest>
#include <zip.h>

void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    QVERIFY(archive);
    QList<QByteArray> keep;
    for (const auto& [name, data] : entries)
    {
        // libzip reads buffer sources only when the archive is closed, so each entry's bytes are
        // held in keep until zip_close.
        keep << data;
        zip_source_t* source =
            zip_source_buffer(archive, keep.last().constData(), zip_uint64_t(data.size()), 0);
        QVERIFY(zip_file_add(archive, name.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8) >= 0);
    }
    QCOMPARE(zip_close(archive), 0);
}

void DeclareSize(QByteArray& zip, const QByteArray& name, quint32 size)
{
    const auto patch = [&](const QByteArray& signature, int nameLengthAt, int nameAt, int sizeAt)
    {
        // Every header with that signature is visited, and only those whose stored name equals
        // name get the new size.
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 4))
        {
            const quint16 length = qFromLittleEndian<quint16>(zip.constData() + at + nameLengthAt);
            if (zip.mid(at + nameAt, length) == name)
                qToLittleEndian<quint32>(size, zip.data() + at + sizeAt);
        }
    };
    // The three numbers are offsets from the signature of the name length, the name and the size
    // field.
    patch(QByteArray("PK\x03\x04", 4), 26, 30, 22);
    patch(QByteArray("PK\x01\x02", 4), 28, 46, 24);
}
