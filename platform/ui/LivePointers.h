#pragma once
// Lists of guarded pointers: the objects that still exist.
#include <QList>
#include <QPointer>

template <class T> QList<T*> LiveObjects(const QList<QPointer<T>>& pointers)
{
    QList<T*> live;
    for (const QPointer<T>& pointer : pointers)
    {
        if (pointer)
            live.append(pointer.data());
    }
    return live;
}
