/*
 * Builds the dialog's fixed widgets once in the constructor; Execute copies the public settings
 * into them just before each modal showing. The label takes all spare height above a row of three
 * buttons with stretches between them, so the centre button stays centred when a side one is
 * hidden. Execute sizes the dialog to at least Width by Height and returns ShowModal's result.
 */
#include "platform/ui/HTMLDialog.h"

#include "platform/ui/HTMLabel.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

THTMLDialog::THTMLDialog(QObject* owner) : TForm(owner)
{
    setObjectName(QStringLiteral("HTMLDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    lblText = new THTMLabel(this);
    lblText->setObjectName(QStringLiteral("lblText"));
    lblText->setWordWrap(true);
    lblText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const auto makeButton = [this](const char* name)
    {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(name));
        // With auto-default off, a button does not become the default merely by taking focus; only
        // the Default setting makes one the default.
        button->setAutoDefault(false);
        return button;
    };
    btnLeft = makeButton("btnLeft");
    btnCenter = makeButton("btnCenter");
    btnRight = makeButton("btnRight");

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnLeft);
    buttons->addStretch();
    buttons->addWidget(btnCenter);
    buttons->addStretch();
    buttons->addWidget(btnRight);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblText, 1);
    layout->addLayout(buttons);
}

void THTMLDialog::Apply(QPushButton* button, const THTMLDialogButton& settings)
{
    button->setText(settings.Caption);
    SetButtonModalResult(button, settings.ModalResult);
    button->setDefault(settings.Default);
    SetCancelButton(button, settings.Cancel);
    button->setVisible(settings.Visible);
}

TModalResult THTMLDialog::Execute()
{
    lblText->setHtml(HTMLText.join(QStringLiteral("\r\n")));
    Apply(btnLeft, LeftButton);
    Apply(btnCenter, CenterButton);
    Apply(btnRight, RightButton);
    // Activating the layout first makes minimumSizeHint account for the new text and captions.
    // Each side takes the larger value: a hint of 420 by 120 against 300 by 150 gives 420 by 150.
    layout()->activate();
    resize(minimumSizeHint().expandedTo(QSize(Width, Height)));
    return ShowModal();
}
