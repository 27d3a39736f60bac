#pragma once
// The signs of a list action the user waits for: the hourglass at once, and for a long one how far it has
// come, in the progress panel of the window's status bar.
#include "platform/ui/Screen.h"

#include <QElapsedTimer>
#include <QPointer>

class QProgressBar;
class QWidget;
class TDataSet;
class TDatabaseSession;
class TProgressStyle;

// While it lives the hourglass shows, and once the work has gone on for a second, the long reads of the
// data set's database move the progress panel of the status bar of the window `within` belongs to. The
// panel is painted as it moves and nothing else runs meanwhile: nothing the user does can reach a list that
// is half read, and `within` (the list's grid) is not painted until the work is done.
class TWorkProgress
{
public:
    TWorkProgress(QWidget* within, TDataSet* dataSet);
    ~TWorkProgress();
    TWorkProgress(const TWorkProgress&) = delete;
    TWorkProgress& operator=(const TWorkProgress&) = delete;

    // Shown after this long at work (milliseconds).
    static constexpr int kShowAfterMs = 1000;

private:
    void Report(int permille);

    TCursorGuard m_hourglass;
    QWidget* m_within;
    QPointer<QWidget> m_frozen; // its painting waits until the work is done
    TDatabaseSession* m_session = nullptr;
    QElapsedTimer m_clock;
    QPointer<QProgressBar> m_bar;
    TProgressStyle* m_panel = nullptr;
    bool m_looked = false; // for the panel
    int m_shown = -1;      // the percentage shown; -1: the panel is not used
};
