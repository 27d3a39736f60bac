/*
 * Builds the MDI frame the list windows are shown in and runs the fixture's application around it;
 * idle repeats the main window's idle step and activate its switch between MDI children.
 */
#include "ListWindowFixture.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QVBoxLayout>

MdiFrame::MdiFrame(QObject* owner) : TForm(owner), area(new QMdiArea(this))
{
    SetFormStyle(fsMDIForm);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(area);
    resize(900, 600);
}

ListWindowFixture::ListWindowFixture()
{
    app.CreateForm(frame);
    frame->Show();
    frame->activateWindow();
    QApplication::processEvents();
}

ListWindowFixture::~ListWindowFixture()
{
    // Runs before the base fixture's destructor, so the forms go before the data module.
    app.DestroyComponents();
}

void ListWindowFixture::idle()
{
    QApplication::processEvents();
    if (app.OnIdle)
        app.OnIdle();
    emit app.ActionsUpdate();
}

void ListWindowFixture::activate(TForm* form)
{
    frame->area->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(form->WindowWidget()));
    QApplication::processEvents();
}
