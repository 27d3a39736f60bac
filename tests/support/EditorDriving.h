#pragma once
// Driving a record dialog or list window the way the user does: clicking, typing over an edit's text, where
// the focus lands, and what a menu shows.
#include "platform/ui/DBComboBox.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/Forms.h"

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

// Types `text` key by key; a letter that no key of a plain keyboard gives comes as the text of a key press,
// as a keyboard layout or an input method delivers it.
inline void TypeKeys(QWidget* widget, const QString& text)
{
    for (const QChar c : text)
    {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the edit's text by typing `text`.
inline void Type(TDBLabeledEdit* edit, const QString& text)
{
    edit->edit()->selectAll();
    QTest::keyClick(edit->edit(), Qt::Key_Delete);
    TypeKeys(edit->edit(), text);
}

// Enters the edit as a click does, then types over its text.
inline void TypeInto(TDBLabeledEdit* edit, const QString& text)
{
    edit->edit()->setFocus();
    Type(edit, text);
}

// What pressing a record dialog's OK left behind.
struct OkPressed
{
    QWidget* focus = nullptr; // where the focus was afterwards
    bool refused = false;     // the dialog stayed open; it has been cancelled since
};

// Presses OK without taking the focus, as Enter presses the default button, and cancels the dialog when
// it stayed open.
template <class Editor> OkPressed PressOk(Editor& editor)
{
    editor.btnOk->click();
    QCoreApplication::processEvents();
    const OkPressed pressed{editor.focusWidget(), editor.ModalResult() == mrNone};
    if (pressed.refused)
        Click(editor.btnCancel);
    return pressed;
}

// Picks the entry with that text as the user does, with the arrow keys.
inline void Pick(TDBComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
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
        // The words, without the mnemonic's marker.
        QString text = action->isSeparator() ? QStringLiteral("-") : QString(action->text()).remove(u'&');
        if (action->menu())
            text += " > " + MenuTexts(action->menu()).join(", ");
        texts << text;
    }
    return texts;
}
