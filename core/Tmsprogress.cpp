/*
 * Two progress sinks store each value in the inherited TProgress fields, mirror it to a non-owned
 * control when one is set, and after each position change run pending events: through the
 * application object when it exists, otherwise through the Qt event loop directly.
 */
#include "core/Tmsprogress.h"

#include "platform/ui/Application.h"
#include "platform/ui/StatusBar.h"

#include <QCoreApplication>
#include <QProgressBar>

namespace
{
void ProcessMessages()
{
    if (Application)
        Application->ProcessMessages();
    else
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}
} // namespace

TMSProgress::TMSProgress(TAdvProgressBar* bar) : m_pBar(bar) {}

void TMSProgress::SetMax(int value)
{
    Max = value;
    if (m_pBar)
        m_pBar->setMaximum(value);
}

void TMSProgress::SetMin(int value)
{
    Min = value;
    if (m_pBar)
        m_pBar->setMinimum(value);
}

void TMSProgress::SetPosition(int value)
{
    Position = value;
    if (m_pBar)
        m_pBar->setValue(value);
    ProcessMessages();
}

TMSStatusBarProgress::TMSStatusBarProgress(TProgressStyle* panel) : m_pPanel(panel) {}

void TMSStatusBarProgress::SetMax(int value)
{
    Max = value;
    if (m_pPanel)
        m_pPanel->SetMax(value);
}

void TMSStatusBarProgress::SetMin(int value)
{
    Min = value;
    if (m_pPanel)
        m_pPanel->SetMin(value);
}

void TMSStatusBarProgress::SetPosition(int value)
{
    Position = value;
    if (m_pPanel)
    {
        const qint32 max = m_pPanel->Max();
        // Whole percentages, truncated toward zero.
        m_pPanel->SetPosition(max == 0 ? value : qint32(qint64(value) * 100 / max));
    }
    ProcessMessages();
}
