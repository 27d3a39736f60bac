#pragma once
// Zip archives written byte for byte as a test needs them, hostile ones included.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

// A zip file with exactly the given entries, written with the zip library itself so that the names and
// contents can be anything.
void WriteZip(const QString& path, const QList<QPair<QString, QByteArray>>& entries);
// Sets the size an entry declares, in its local header and in the central directory alike, to `size`.
void DeclareSize(QByteArray& zip, const QByteArray& name, quint32 size);
