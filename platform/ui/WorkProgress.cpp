/*
 * Shows the hourglass and freezes painting of `within` for the lifetime of the object, and routes
 * the data set session's progress, given in thousandths, to the first visible progress panel of
 * the window's status bar. Only once kShowAfterMs has passed is that panel looked for, a single
 * time; after that it is repainted each time the whole percentage changes. The destructor
 * re-enables painting, detaches the listener and resets the panel.
 */
#include "platform/ui/WorkProgress.h"

#include "platform/db/DB.h"
#include "platform/ui/StatusBar.h"

#include <QProgressBar>
#include <QWidget>

TWorkProgress::TWorkProgress(QWidget* within, TDataSet* dataSet) : m_within(within)
{
    m_clock.start();
    // Painting the progress paints whatever else waits to be painted: not the list being read.
    if (m_within && m_within->updatesEnabled())
    {
        m_within->setUpdatesEnabled(false);
        // m_frozen is set only when painting was on, so a widget that was already frozen is not
        // unfrozen by the destructor.
        m_frozen = m_within;
    }
    if (!dataSet || dataSet->DatabaseName().isEmpty())
        return;
    m_session = &dataSet->Session();
    m_session->SetProgressListener([this](int permille) { Report(permille); });
}

TWorkProgress::~TWorkProgress()
{
    if (m_frozen)
        m_frozen->setUpdatesEnabled(true);
    if (m_session)
        m_session->SetProgressListener({});
    // m_shown below 0 means no percentage was ever shown, so the panel is left as it was.
    if (m_shown < 0 || !m_bar)
        return;
    m_panel->SetPosition(0);
    m_panel->SetShowPercentage(false);
    m_bar->repaint();
}

void TWorkProgress::Report(int permille)
{
    if (m_clock.elapsed() < kShowAfterMs)
        return;
    if (!m_looked)
    {
        m_looked = true;
        const auto* bar = m_within ? m_within->window()->findChild<TStatusBar*>() : nullptr;
        for (int panel = 0; bar && panel < bar->PanelCount() && !m_panel; ++panel)
        {
            if (bar->PanelStyle(panel) == psProgress && bar->PanelProgress(panel)->isVisible())
            {
                m_panel = bar->PanelProgressStyle(panel);
                m_bar = bar->PanelProgress(panel);
            }
        }
        if (m_panel)
            m_panel->SetShowPercentage(true);
    }
    if (!m_panel || !m_bar)
        return;
    // Thousandths become whole percents: 537 becomes 53. A repeat of the same figure repaints
    // nothing.
    const int percent = qBound(0, permille / 10, 100);
    if (percent == m_shown)
        return;
    m_shown = percent;
    m_panel->SetPosition(percent);
    m_bar->repaint();
}
