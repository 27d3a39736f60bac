#pragma once
// A text field with a browse button beside it that fills the field from a folder or file dialog.
#include <QWidget>

class QLineEdit;
class QToolButton;

class TBrowseEdit : public QWidget
{
    Q_OBJECT

public:
    explicit TBrowseEdit(QWidget* parent = nullptr);

    QString Text() const;
    void SetText(const QString& text);
    QLineEdit* Edit() const { return m_edit; }
    QToolButton* BrowseButton() const { return m_button; }
    // The title of the browse dialog.
    QString DialogTitle;

protected:
    // The dialog's answer; empty when it was cancelled.
    virtual QString Browse() = 0;

private:
    QLineEdit* m_edit;
    QToolButton* m_button;
};

// Browses for a folder.
class TAdvDirectoryEdit : public TBrowseEdit
{
    Q_OBJECT

public:
    using TBrowseEdit::TBrowseEdit;

protected:
    QString Browse() override;
};

// Browses for an existing file.
class TAdvFileNameEdit : public TBrowseEdit
{
    Q_OBJECT

public:
    using TBrowseEdit::TBrowseEdit;
    // In the class library's form, "ZIP files|*.zip".
    QString Filter;

protected:
    QString Browse() override;
};
