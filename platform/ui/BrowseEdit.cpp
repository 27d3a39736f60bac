/*
 * Builds a line edit with a "..." button to its right; clicking the button asks the subclass's
 * Browse for a path and puts a non-empty answer into the edit, so a cancelled dialog leaves the
 * text as it was. The folder variant starts its dialog at the current text, and the file variant
 * starts in the folder of the current text.
 */
#include "platform/ui/BrowseEdit.h"

#include "platform/ui/DBEdit.h"
#include "platform/ui/Dialogs.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolButton>

TBrowseEdit::TBrowseEdit(QWidget* parent)
    : QWidget(parent), m_edit(new QLineEdit(this)), m_button(new QToolButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    m_button->setText(QStringLiteral("..."));
    // The button does not take the focus from the field, as a browse button beside a field should not.
    m_button->setFocusPolicy(Qt::NoFocus);
    // Focus given to the whole widget goes on to the edit, so tabbing in or setFocus lands in the
    // text.
    setFocusProxy(m_edit);
    AttachPickKey(m_edit, m_button);
    connect(m_button, &QToolButton::clicked, this,
            [this]
            {
                const QString chosen = Browse();
                if (!chosen.isEmpty())
                    m_edit->setText(chosen);
            });
}

QString TBrowseEdit::Text() const
{
    return m_edit->text();
}

void TBrowseEdit::SetText(const QString& text)
{
    m_edit->setText(text);
}

QString TAdvDirectoryEdit::Browse()
{
    const QString chosen = DialogHost().FolderName(DialogTitle, Text().trimmed());
    // A non-empty answer always ends in a slash: "/data/x" becomes "/data/x/" and "/data/x/"
    // stays; an empty, cancelled answer stays empty so the field is left alone.
    return chosen.isEmpty() || chosen.endsWith(u'/') ? chosen : chosen + u'/';
}

QString TAdvFileNameEdit::Browse()
{
    const QFileInfo current(Text().trimmed());
    // For "/data/x/a.zip" the dialog opens in "/data/x"; when the text names an existing folder
    // "/data/x", it opens there rather than in "/data".
    const QString folder = current.isDir() ? current.filePath() : current.path();
    return DialogHost().OpenFileName(DialogTitle, folder, QtFileFilter(Filter));
}
