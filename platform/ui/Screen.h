#pragma once
// The screen cursor: one cursor for the whole program, as the class library's screen object keeps it.

enum TCursor
{
    crDefault,
    crHourGlass
};

class TScreen
{
public:
    TCursor Cursor() const;
    // crDefault gives every window its own cursor back; crHourGlass shows the hourglass everywhere.
    void SetCursor(TCursor cursor);
};

extern TScreen* const Screen;

// Shows a cursor while it lives and the cursor it found when it ends, on every path: an operation inside
// another leaves the outer one's hourglass standing.
class TCursorGuard
{
public:
    explicit TCursorGuard(TCursor cursor = crHourGlass) : m_previous(Screen->Cursor())
    {
        Screen->SetCursor(cursor);
    }
    ~TCursorGuard() { Screen->SetCursor(m_previous); }
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
    TCursor m_previous;
};
