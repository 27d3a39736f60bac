#pragma once
// Progress sinks that show their position on screen: on a progress bar of a dialog, or as a percentage
// in a progress panel of the status bar. Both let pending window messages run each time the position
// changes, which keeps the windows painted and lets a Cancel button be clicked while a long loop runs.
#include "core/UAbstract.h"

class QProgressBar;
class TProgressStyle;

// The dialogs' progress bar.
using TAdvProgressBar = QProgressBar;

class TMSProgress : public UAbstract::TProgress
{
public:
    // The bar is not owned and may be null; it is left as it is until the first setter.
    explicit TMSProgress(TAdvProgressBar* bar);
    ~TMSProgress() override = default;

    void SetMax(int value) override;
    void SetMin(int value) override;
    void SetPosition(int value) override;

private:
    TAdvProgressBar* m_pBar;
};

class TMSStatusBarProgress : public UAbstract::TProgress
{
public:
    // The panel's progress settings (TStatusBar::PanelProgressStyle); not owned, may be null, left as
    // they are until the first setter.
    explicit TMSStatusBarProgress(TProgressStyle* panel);
    ~TMSStatusBarProgress() override = default;

    // The panel keeps the real range; its bar shows the position as a percentage of that range's Max.
    void SetMax(int value) override;
    void SetMin(int value) override;
    void SetPosition(int value) override;

private:
    TProgressStyle* m_pPanel;
};
