#pragma once
// The program's start: the splash, the long-lived forms, the message loop. Needs the application object.

// Returns when the program ends; the result is the program's exit code, always 0.
int RunBrenwick();
