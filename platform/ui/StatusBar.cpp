/*
 * Lays out a row of fixed-width panels by hand, placing each panel's widget with setGeometry.
 * AddPanel makes a label or a progress bar as a child of the bar, records it in m_panels, shows
 * its text and lays everything out again, as resizeEvent also does. A progress panel is driven
 * through a TProgressStyle that holds the bar's pointer.
 */
#include "platform/ui/StatusBar.h"

#include <QLabel>
#include <QProgressBar>

bool TProgressStyle::ShowPercentage() const
{
    // The setting lives on the bar itself and is not copied here.
    return m_bar->isTextVisible();
}

void TProgressStyle::SetPosition(int value)
{
    // The value is stored as given but shown clamped: SetPosition(150) leaves Position() at 150
    // while the bar shows 100, and -5 shows 0.
    m_position = value;
    m_bar->setValue(qBound(0, value, 100));
}

void TProgressStyle::SetShowPercentage(bool show)
{
    m_bar->setTextVisible(show);
}

TStatusBar::TStatusBar(QWidget* parent) : QStatusBar(parent)
{
    // With no size grip, the last panel can reach the bar's right edge.
    setSizeGripEnabled(false);
}

int TStatusBar::AddPanel(TStatusPanelStyle style, int width, const QString& text)
{
    QWidget* widget = nullptr;
    std::shared_ptr<TProgressStyle> progressStyle;
    if (style == psProgress)
    {
        auto* progress = new QProgressBar(this);
        progress->setRange(0, 100);
        progress->setValue(0);
        progress->setTextVisible(false);
        widget = progress;
        // The style lives in the panel record and is handed out only as a raw pointer; the
        // progress bar itself belongs to the status bar as its Qt parent.
        progressStyle = std::make_shared<TProgressStyle>(progress);
    }
    else
    {
        auto* label = new QLabel(this);
        label->setFrameShape(QFrame::Panel);
        label->setFrameShadow(QFrame::Sunken);
        label->setIndent(2);
        widget = label;
    }
    m_panels.append({style, width, widget, text, progressStyle});
    ShowText(m_panels.constLast());
    widget->show();
    LayOut();
    // Panels are never removed here, so a returned index stays valid for the bar's life.
    return int(m_panels.size()) - 1;
}

int TStatusBar::PanelLeft(int index) const
{
    int left = 0;
    // Example: with widths 100, 80 and 50, panel 2 starts at 180.
    for (int i = 0; i < index; ++i)
        left += m_panels.at(i).width;
    return left;
}

QString TStatusBar::PanelText(int index) const
{
    return m_panels.at(index).text;
}

void TStatusBar::SetPanelText(int index, const QString& text)
{
    m_panels[index].text = text;
    ShowText(m_panels.at(index));
}

QProgressBar* TStatusBar::PanelProgress(int index) const
{
    return qobject_cast<QProgressBar*>(m_panels.at(index).widget);
}

void TStatusBar::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    LayOut();
}

void TStatusBar::LayOut()
{
    for (int i = 0; i < m_panels.size(); ++i)
    {
        const int left = PanelLeft(i);
        const bool last = i == m_panels.size() - 1;
        // The last panel grows to fill the bar but never shrinks below its own width. In a
        // 400-pixel bar with left 180 and width 50 it gets 220; in a 200-pixel bar it keeps 50 and
        // runs past the edge.
        const int width = last ? qMax(m_panels[i].width, this->width() - left) : m_panels[i].width;
        m_panels[i].widget->setGeometry(left, 0, width, height());
    }
}

void TStatusBar::ShowText(const Panel& panel)
{
    // Progress panels have no label, so text set on them is stored but never shown.
    auto* label = qobject_cast<QLabel*>(panel.widget);
    if (!label)
        return;
    // Qt cannot tell whether a lock key is on, so the lock indicators stay blank rather than guess.
    if (panel.style == psCapsLock || panel.style == psNumLock)
        label->clear();
    else if (panel.style == psEllipsisText)
        label->setText(label->fontMetrics().elidedText(panel.text, Qt::ElideRight, panel.width - 6));
    else
        label->setText(panel.text);
}
