#pragma once
// Builds resource bundles for tests with Qt's resource compiler: strings by number, bitmaps by name.
#include <QImage>
#include <QMap>
#include <QString>

struct ResourceBundleContent
{
    QMap<int, QByteArray> strings;
    QMap<QString, QImage> bitmaps;
};

// Writes the bundle to `path`; false (with a warning) when the resource compiler failed.
bool WriteResourceBundle(const QString& path, const ResourceBundleContent& content);
