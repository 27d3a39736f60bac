#pragma once
// Pick lists: the popup twin of a list window lets the user choose a record; the key of the chosen record
// comes back as text, the empty text when nothing was chosen.
#include <QString>

QString SelectCustomer();
QString SelectWorker();
QString SelectItem();
