#pragma once
// Text as a table may hold it, whatever brought it: a control, a paste or a file read in.
#include <QString>

// What typing or pasting may put into a field: control characters go (a memo keeps its line breaks and
// tabs), and so do the bidirectional embeddings, overrides and isolates, which make a value show other than
// it is stored (a key read backwards). Characters of every script stay.
QString TypeableText(const QString& typed, bool multiLine);

// A key as it is checked and filed under: one typeable line without the blanks around it. A key made only of
// blanks (or of characters no field takes) is no key at all: empty.
QString KeyText(const QString& typed);
