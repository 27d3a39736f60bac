#pragma once
// What a list window needs around it: the application object, a shown MDI frame as its main form, scripted
// dialogs, and the data module over a database of the test's own with every table made. The forms the
// application owns are freed before the data module.
#include "DataModuleFixture.h"
#include "ScriptedDialogs.h"
#include "platform/ui/Application.h"
#include "platform/ui/Forms.h"

#include <QMdiArea>

class MdiFrame : public TForm
{
public:
    explicit MdiFrame(QObject* owner);
    QMdiArea* MDIArea() const override { return area; }
    QMdiArea* area;
};

class ListWindowFixture : public DataModuleFixture
{
public:
    ListWindowFixture();
    ~ListWindowFixture();

    // Runs the events waiting, then the idle step, as the message loop does when its queue runs empty.
    void idle();
    // Makes `form` the active MDI child.
    void activate(TForm* form);

    ScriptedDialogs dialogs;
    TApplication app;
    MdiFrame* frame = nullptr;
};
