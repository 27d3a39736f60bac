#pragma once
// The About box, which is also the splash screen shown while the program starts.
#include "core/UStrings.h"
#include "platform/ui/Forms.h"
#include "ui_FAbout.h"

class QLabel;

class TfrmAbout : public TForm, public Ui::frmAbout
{
    Q_OBJECT

public:
    explicit TfrmAbout(QObject* owner);
    ~TfrmAbout() override;

    // The form is the start-up splash: it shows the product version and ignores clicks.
    bool IsSplash = false;

    // A line along the splash's foot saying what the start-up is doing; hidden until there is something
    // to say. Setting it paints the splash at once, as the start-up does not return to the event loop
    // while it works.
    QLabel* lblProgress;
    void ShowProgress(const QString& text);
    // The HTML text of txtInfo, one line an entry.
    UStrings::ListStr InfoHtml;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The About box closes on Escape, Enter or Space, as on a click; the splash does not.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormShow();
    void Image1Click();
    void txtInfoClick();
};

extern TfrmAbout* frmAbout;

// The value of `key` in the version information of the program file `fileName`; empty when the file or the
// key has none.
QString GetVersionString(const QString& fileName, const QString& key);
