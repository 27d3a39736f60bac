/*
 * Shows the SMS settings dialog filled from the settings store and writes both fields back only
 * when it is confirmed. The store is opened before loading and closed by a scope guard once the
 * command returns, whether by cancel, save or exception.
 */
#include "exchange/FSMSSettings.h"

#include "core/Registry.h"

#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

namespace
{
const QString kUsername = QStringLiteral("SMS_Username");
const QString kPassword = QStringLiteral("SMS_Password");
} // namespace

TfrmSMSSettings::TfrmSMSSettings(QObject* owner) : TForm(owner)
{
    Ui::frmSMSSettings::setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    SetPosition(poOwnerFormCenter);
    edtPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));
}

TfrmSMSSettings::~TfrmSMSSettings() = default;

bool TfrmSMSSettings::Execute()
{
    return ShowModal() == mrOk;
}

void EditSMSSettings()
{
    const auto dialog = std::make_unique<TfrmSMSSettings>(nullptr);
    // The guard is set up only after the store has opened, so an open that throws leaves nothing
    // to close.
    OpenRegistry();
    // The store is closed on every path, also when a load or save fails.
    const auto close = qScopeGuard([] { CloseRegistry(); });
    try
    {
        dialog->edtUsername->setText(LoadParam(kUsername, QString(), true, false));
        dialog->edtPassword->setText(LoadParam(kPassword, QString(), true, false));
    }
    catch (const ERegistryKeyMissing&)
    {
        // Nothing was ever stored: the fields start empty.
        dialog->edtUsername->clear();
        dialog->edtPassword->clear();
    }
    // Cancel leaves the stored values untouched.
    if (!dialog->Execute())
        return;
    SaveParam(kUsername, dialog->edtUsername->text(), QString(), true, false);
    SaveParam(kPassword, dialog->edtPassword->text(), QString(), true, false);
}
