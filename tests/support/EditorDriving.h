#pragma once
// Driving a record dialog or list window the way the user does: clicking, typing over an edit's text, where
// the focus lands, and what a menu shows.
#include "platform/ui/DBEdit.h"

#include <QAbstractButton>
#include <QMenu>
#include <QStringList>
#include <QtTest>

// Clicks `button` and lets the events it caused run.
inline void Click(QAbstractButton* button)
{
    QTest::mouseClick(button, Qt::LeftButton);
    QCoreApplication::processEvents();
}

// Replaces the edit's text by typing `text`.
inline void Type(TDBLabeledEdit* edit, const QString& text)
{
    edit->edit()->selectAll();
    QTest::keyClick(edit->edit(), Qt::Key_Delete);
    QTest::keyClicks(edit->edit(), text);
}

// The widget that holds the focus when `control` is given it.
inline QWidget* FocusOf(QWidget* control)
{
    return control->focusProxy() ? control->focusProxy() : control;
}

// The visible entries of `menu`: "-" for a separator, "Caption > a, b" for a submenu.
inline QStringList MenuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
    {
        if (!action->isVisible())
            continue;
        QString text = action->isSeparator() ? QStringLiteral("-") : action->text();
        if (action->menu())
            text += " > " + MenuTexts(action->menu()).join(", ");
        texts << text;
    }
    return texts;
}
