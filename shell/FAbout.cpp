/*
 * One form serves as both the About box and the start-up splash. The constructor draws the product
 * picture, loads the HTML lines into InfoHtml, shows them and watches clicks on the picture and
 * text. FormShow puts the version into the text on showing. Clicks and the closing keys close the
 * form only when IsSplash is false. ShowProgress paints a line over the foot while the start-up
 * works, and GetVersionString reads one value from a file's version information.
 */
#include "shell/FAbout.h"

#include "platform/sys/VersionInfo.h"
#include "platform/ui/Application.h"
#include "platform/ui/Html.h"

#include <QLinearGradient>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TfrmAbout* frmAbout = nullptr;

namespace
{

// One entry per line of InfoHtml; the %s is where FormShow puts the version.
const char* const kInfoLines[] = {
    "",
    R"(<P align="center"><BR>)",
    R"(<SHAD><FONT color="#00759D" size="10" name="verdana"><b>)",
    "MG Brenwick version %s</b></FONT></SHAD><BR>",
    "</P>",
    "",
    R"(<P align="center">)",
    R"(<FONT face="Arial">Service and repair management by Marrowgate<BR>)",
    R"(E-mail: <A href="mailto:brenwick@marrowgate.example">brenwick@marrowgate.example</A><BR>)",
    R"(Web: <A href="https://www.marrowgate.example/brenwick?from=about%20box">www.marrowgate.example</A><BR></FONT>)",
    "",
    "</P>",
    "",
    R"(<IMG src="0">)",
    R"(<SHAD><FONT color="#00759D"  face="Arial" size="18" name="verdana"><b>Marrowgate</b></FONT></SHAD><BR>)",
    R"(<SHAD><FONT color="#00759D"  face="Arial" size="12" name="verdana"><b>Every call followed through</b></FONT></SHAD>)",
    "</IMG>",
};

// The product picture: a tall panel in the program's blue with its initials.
QPixmap ProductPicture()
{
    // The frame is inset 6 on every side: 6 + 114 + 6 = 126 across and 6 + 195 + 6 = 207 down. The
    // ring is centred at x 63, half the width, with radius 38, and the initials' box, 25 to 101 by
    // 42 to 118, is that ring's square.
    QPixmap picture(126, 207);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient gradient(0, 0, 0, picture.height());
    gradient.setColorAt(0, QColor(0x00, 0x75, 0x9D));
    gradient.setColorAt(1, QColor(0x0B, 0x2E, 0x4F));
    QPainterPath frame;
    frame.addRoundedRect(QRectF(6, 6, 114, 195), 10, 10);
    painter.fillPath(frame, gradient);
    painter.setPen(QPen(Qt::white, 3));
    painter.drawEllipse(QPointF(63, 80), 38, 38);
    QFont font(QStringLiteral("DejaVu Sans"), 24, QFont::Bold);
    painter.setFont(font);
    painter.drawText(QRectF(25, 42, 76, 76), Qt::AlignCenter, QStringLiteral("MG"));
    font.setPointSize(11);
    painter.setFont(font);
    painter.drawText(QRectF(6, 140, 114, 30), Qt::AlignCenter, QStringLiteral("Brenwick"));
    return picture;
}

} // namespace

TfrmAbout::TfrmAbout(QObject* owner) : TForm(owner)
{
    Ui::frmAbout::setupUi(this);
    setWindowFlag(Qt::FramelessWindowHint);
    // Frameless and of fixed size, the form has no title bar to move or close it by.
    setFixedSize(411, 215);
    SetPosition(poScreenCenter);
    Image1->setPixmap(ProductPicture());
    for (const char* line : kInfoLines)
        InfoHtml.Add(QString::fromUtf8(line));
    txtInfo->setText(HtmlToRichText(InfoHtml.Text()));
    // Without these filters, clicks on the picture and text would not reach eventFilter.
    Image1->installEventFilter(this);
    txtInfo->installEventFilter(this);
    // Over the foot of the text side, where the info text leaves room for three lines.
    lblProgress = new QLabel(this);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    // From x 133 to 403 and y 156 to 206, the label stays inside the 411 by 215 form.
    lblProgress->setGeometry(133, 156, 270, 50);
    lblProgress->setAlignment(Qt::AlignCenter);
    lblProgress->setWordWrap(true);
    lblProgress->setStyleSheet(QStringLiteral("color: #00759D; background: transparent;"));
    lblProgress->hide();
    OnShow = [this] { FormShow(); };
}

void TfrmAbout::ShowProgress(const QString& text)
{
    lblProgress->setText(text);
    // Empty text hides the line again.
    lblProgress->setVisible(!text.isEmpty());
    lblProgress->raise();
    // While the form is hidden only the text is kept; it is not raised or repainted.
    if (!isVisible())
        return;
    // The main window shows behind the splash while the start-up works.
    raise();
    repaint();
}

TfrmAbout::~TfrmAbout() = default;

void TfrmAbout::FormShow()
{
    // The splash shows the product version and the About box the file version.
    const QString key = IsSplash ? QStringLiteral("ProductVersion") : QStringLiteral("FileVersion");
    const QString version = GetVersionString(QStringLiteral("Brenwick.exe"), key);
    // The version goes in as plain text: the HTML is never used as a format, so a '%' in it stays.
    QString html = InfoHtml.Text();
    // Only the first %s is replaced, and InfoHtml is written back; a later show finds no %s and
    // keeps the version first put in.
    const int at = html.indexOf(QStringLiteral("%s"));
    if (at >= 0)
        html.replace(at, 2, version);
    InfoHtml.SetText(html);
    txtInfo->setText(HtmlToRichText(html));
}

bool TfrmAbout::eventFilter(QObject* watched, QEvent* event)
{
    // Only a left-button release counts; the event is passed on to the base in every case.
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
    {
        if (watched == Image1)
            Guarded([this] { Image1Click(); });
        else if (watched == txtInfo)
            Guarded([this] { txtInfoClick(); });
    }
    return TForm::eventFilter(watched, event);
}

void TfrmAbout::keyPressEvent(QKeyEvent* event)
{
    // The keypad flag is ignored so that keypad Enter counts as plain; any other modifier leaves
    // the key to the base.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const int key = event->key();
    const bool closes =
        key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (plain && closes && !IsSplash)
    {
        event->accept();
        Close();
        return;
    }
    TForm::keyPressEvent(event);
}

void TfrmAbout::Image1Click()
{
    if (!IsSplash)
        Close();
}

void TfrmAbout::txtInfoClick()
{
    if (!IsSplash)
        Close();
}

QString GetVersionString(const QString& fileName, const QString& key)
{
    // Only the first translation is read; a file with none gives the empty text.
    const TVersionInfo info = TVersionInfo::OfFile(fileName);
    const QList<TVersionInfo::Translation> translations = info.Translations();
    if (translations.isEmpty())
        return QString();
    return info.Value(TVersionInfo::StringQueryPath(translations.first(), key));
}
