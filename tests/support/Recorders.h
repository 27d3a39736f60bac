#pragma once
// Recorders for what the program tells the rest of the world: the list windows it brings to the front and
// the reports to the debug trace.
#include "core/Debugctrl.h"
#include "core/Interfaces.h"

#include <QList>
#include <QStringList>

// Stands in for the main window while it lives and records the list windows brought to the front, by
// view number.
class RecordingDataView : public Interfaces::IDataView
{
public:
    RecordingDataView() { g_pDataView = this; }
    ~RecordingDataView() { g_pDataView = nullptr; }
    RecordingDataView(const RecordingDataView&) = delete;
    RecordingDataView& operator=(const RecordingDataView&) = delete;

    void ActivateDataView(char view) override { views << int(view); }
    QList<int> views;
};

// Every debug trace report while it lives, as "unit|function|message".
class TraceLog
{
public:
    TraceLog()
    {
        m_previous =
            SetDebugTraceListener([this](const QString& unit, const QString& function, const QString& message)
                                  { lines << unit + '|' + function + '|' + message; });
    }
    ~TraceLog() { SetDebugTraceListener(m_previous); }
    TraceLog(const TraceLog&) = delete;
    TraceLog& operator=(const TraceLog&) = delete;

    QStringList lines;

private:
    DebugTraceListener m_previous;
};
