#pragma once
// Driving a list window the way the user and the main window's idle step do.
#include "platform/ui/Application.h"
#include "platform/ui/DBGrid.h"
#include "records/FDataList.h"

#include <QComboBox>
#include <QStringList>
#include <QtTest>

// The "Search By" entries as the list offers them, in order.
inline QStringList SearchByCaptions(const TfrmDataList* list)
{
    QStringList captions;
    for (int i = 0; i < list->cbxSearchBy->count(); ++i)
        captions << list->cbxSearchBy->itemText(i);
    return captions;
}

// Moves a list's grid a row down by the keyboard.
inline void RowDown(TDBGrid* grid)
{
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_Down);
}

// The idle step of the main window: the current list's, then the commands' states.
inline void IdleStep(TApplication& app)
{
    QCoreApplication::processEvents();
    if (g_pActiveDataList)
        g_pActiveDataList->ProcessIdle();
    emit app.ActionsUpdate();
}
