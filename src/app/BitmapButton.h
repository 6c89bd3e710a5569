#pragma once

#include <QAbstractButton>
#include <QPixmap>

// An owner-drawn button painted from four bitmaps named after its text:
// normal (U), pressed (D), focused (F) and disabled (X).
class CBitmapButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Loads the bitmaps named by the button's text and takes the normal
    // image's size, keeping the top-left corner. False without a normal image.
    bool AutoLoad();
    bool LoadBitmaps(const QString& normal, const QString& pressed, const QString& focused,
                     const QString& disabled);

    // The bitmaps spell their word in English, in pixels; a caption in
    // another language is written in its place.
    void SetCaption(const QString& caption);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap m_bitmap;
    QPixmap m_bitmapSel;
    QPixmap m_bitmapFocus;
    QPixmap m_bitmapDisabled;
    QString m_caption;
};
