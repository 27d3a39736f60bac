#pragma once
// What the XML export asks of the main window: the tables to write and the file to write them to.
#include <QString>

class TDataSet;

class IExportQuery
{
public:
    // The table of an export index: 0 calls, 1 call comments, 2 customers, 3 items, 4 workers, 5 service
    // contracts; null for any other index.
    virtual TDataSet* GetDataSet(char index) = 0;
    // Asks the user for the file to write; the full path, or empty when the user chose none.
    virtual QString GetTargetFileName(const QString& filter, const QString& defaultExtension) = 0;

protected:
    ~IExportQuery() = default;
};
