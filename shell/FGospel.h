#pragma once
// The "About Life" dialog: a few pictures under a heading, closed by its OK button.
#include "platform/ui/Forms.h"

#include <memory>

namespace Ui
{
class frmGospel;
}

class TfrmGospel : public TForm
{
    Q_OBJECT

public:
    explicit TfrmGospel(QObject* owner);
    ~TfrmGospel() override;

private:
    std::unique_ptr<Ui::frmGospel> ui;
};
