#include "platform/ui/Printers.h"

#include <QCoreApplication>
#include <QPrinter>

namespace
{

QPrinter* g_printer = nullptr;

// The printer goes with the application, while the print system it talks to is still there.
void FreePrinter()
{
    delete g_printer;
    g_printer = nullptr;
}

} // namespace

QPrinter& Printer()
{
    if (!g_printer)
    {
        g_printer = new QPrinter(QPrinter::HighResolution);
        qAddPostRoutine(FreePrinter);
    }
    return *g_printer;
}
