#pragma once
// The printer the program prints on; the printer-setup dialog changes it for the rest of the run.
class QPrinter;

QPrinter& Printer();
