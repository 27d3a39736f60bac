#pragma once
// The state of the keyboard's modifier keys at the moment of the call, not as an event reported it.
#include <functional>

// True while a Ctrl key is held down.
bool IsCtrlKeyDown();

// Replaces the keyboard query (tests); an empty function puts the real keyboard back. Returns the one
// replaced.
using CtrlKeyProbe = std::function<bool()>;
CtrlKeyProbe SetCtrlKeyProbe(CtrlKeyProbe probe);
