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

// Shows a cursor while it lives and the default cursor when it ends, on every path.
class TCursorGuard
{
public:
    explicit TCursorGuard(TCursor cursor = crHourGlass) { Screen->SetCursor(cursor); }
    ~TCursorGuard() { Screen->SetCursor(crDefault); }
    TCursorGuard(const TCursorGuard&) = delete;
    TCursorGuard& operator=(const TCursorGuard&) = delete;
};
