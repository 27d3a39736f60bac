/*
 * Reports whether Ctrl is held, asking an installed probe when one is set, else querying the live
 * keyboard modifiers through Qt.
 */
#include "platform/sys/KeyState.h"

#include <QGuiApplication>
#include <utility>

namespace
{
CtrlKeyProbe& Probe()
{
    static CtrlKeyProbe probe;
    return probe;
}
} // namespace

bool IsCtrlKeyDown()
{
    if (Probe())
        return Probe()();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ControlModifier);
}

CtrlKeyProbe SetCtrlKeyProbe(CtrlKeyProbe probe)
{
    return std::exchange(Probe(), std::move(probe));
}
