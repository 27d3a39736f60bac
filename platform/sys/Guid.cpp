/*
 * Hands out new GUID text, from an installed factory when one is set, else from a random QUuid in
 * braces, upper-cased.
 */
#include "platform/sys/Guid.h"

#include <QUuid>
#include <utility>

namespace
{
GuidFactory& Factory()
{
    static GuidFactory factory;
    return factory;
}
} // namespace

QString NewGuidString()
{
    if (Factory())
        return Factory()();
    return QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
}

GuidFactory SetGuidFactory(GuidFactory factory)
{
    return std::exchange(Factory(), std::move(factory));
}
