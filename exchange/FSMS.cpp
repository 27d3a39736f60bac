/*
 * Builds the SMS compose dialog and the SMS status box. The compose dialog keeps its counter label
 * current: the label is set for an empty message when the form is shown and recomputed from the
 * editor's text on every change. The To button opens the recipients dialog modally.
 */
#include "exchange/FSMS.h"

#include "core/ErrorHandling.h"
#include "exchange/FRecipients.h"
#include "platform/ui/Application.h"
#include "platform/ui/HTMLDialog.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

namespace
{
constexpr int kPartLength = 160;
} // namespace

QString SMSCounterText(int length)
{
    // The first figure counts down within the current part and the second is the part number.
    // Length 0 gives 160(1), 165 gives 155(2), and exactly 160 gives 160(2), a fresh part.
    return FormatText("Message: %d(%d)", kPartLength - length % kPartLength, length / kPartLength + 1);
}

TfrmSMS::TfrmSMS(QObject* owner) : TForm(owner)
{
    Ui::frmSMS::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnerFormCenter);
    OnShow = [this] { FormShow(); };
    Connect(btnTo, &QToolButton::clicked, this, [this] { btnToClick(); });
    Connect(edtrMessage, &QPlainTextEdit::textChanged, this, [this] { edtrMessageChange(); });
}

TfrmSMS::~TfrmSMS() = default;

void TfrmSMS::FormShow()
{
    lblCounter->setText(SMSCounterText(0));
}

void TfrmSMS::edtrMessageChange()
{
    // A line break is sent as a carriage return and a line feed.
    const QString text = edtrMessage->toPlainText();
    // With this count, "Hi\nyo" has 5 characters but counts as 6, which gives 154(1).
    lblCounter->setText(SMSCounterText(int(text.size() + text.count(QLatin1Char('\n')))));
}

void TfrmSMS::btnToClick()
{
    // The dialog is owned here and destroyed when the modal loop returns.
    const std::unique_ptr<TfrmRecipients> dialog = std::make_unique<TfrmRecipients>(this);
    dialog->ShowModal();
}

void ShowSMSStatus(QObject* owner)
{
    const auto dialog = std::make_unique<THTMLDialog>(owner);
    dialog->SetCaption(QStringLiteral("SMS Status"));
    dialog->CenterButton = {QStringLiteral("&Ok"), mrOk, true, false, true};
    dialog->LeftButton.Visible = false;
    dialog->RightButton.Visible = false;
    dialog->SetPosition(poScreenCenter);
    dialog->Width = 180;
    dialog->Height = 90;
    dialog->HTMLText.clear();
    dialog->HTMLText << QStringLiteral("<B>Connection: </B>Not Active<BR>")
                     << QStringLiteral("<B>Credits: </B>Unknown");
    dialog->Execute();
}
