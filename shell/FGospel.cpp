/*
 * Sets the dialog up from its designer form, with only title, system menu and close button, fixed
 * at 529 by 446 and centred on the main form.
 */
#include "shell/FGospel.h"

#include "ui_FGospel.h"

TfrmGospel::TfrmGospel(QObject* owner) : TForm(owner), ui(std::make_unique<Ui::frmGospel>())
{
    setObjectName(QStringLiteral("frmGospel"));
    ui->setupUi(this);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(529, 446);
    SetPosition(poMainFormCenter);
}

TfrmGospel::~TfrmGospel() = default;
