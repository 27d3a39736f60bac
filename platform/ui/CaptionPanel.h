#pragma once
// A panel whose caption bar shows the small HTML of captions: list headers and detail boxes.
#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QLabel;

// The form puts its controls into Client().
class TCaptionPanel : public QWidget
{
    Q_OBJECT

public:
    explicit TCaptionPanel(QWidget* parent = nullptr);
    ~TCaptionPanel() override;

    // The caption as the program wrote it, in the small HTML.
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& html);
    // The caption's Qt rich text, as shown.
    QString CaptionText() const;

    QColor CaptionColor() const { return m_captionColor; }
    void SetCaptionColor(const QColor& color);
    QColor CaptionTextColor() const { return m_captionTextColor; }
    void SetCaptionTextColor(const QColor& color);

    QWidget* Client() const { return m_client; }
    QLabel* CaptionBar() const { return m_captionBar; }

    std::function<void(TCaptionPanel*)> OnCaptionDblClick;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyCaptionColors();

    QString m_caption;
    QColor m_captionColor;
    QColor m_captionTextColor;
    QLabel* m_captionBar;
    QWidget* m_client;
};
