#pragma once
// New identifiers for the records the program makes, in the registry's text form of a GUID:
// "{8-4-4-4-12}" upper-case hexadecimal digits, 38 characters.
#include <QString>
#include <functional>

QString NewGuidString();

// Replaces the generator (tests); an empty function puts the random one back. Returns the one replaced.
using GuidFactory = std::function<QString()>;
GuidFactory SetGuidFactory(GuidFactory factory);
