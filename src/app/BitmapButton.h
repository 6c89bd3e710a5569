#pragma once

#include <QAbstractButton>
#include <QPixmap>

// An owner-drawn button painted from four bitmaps named after its text:
// normal (U), pressed (D), focused (F) and disabled (X). Their face is light:
// on a dark palette the button draws its face as the style draws a button,
// with the bitmaps' arrow on it and its caption in the palette's colours.
class CBitmapButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit CBitmapButton(QWidget* parent = nullptr);

    // Loads the bitmaps named by the button's text and takes the normal
    // image's size, keeping the top-left corner. False without a normal image.
    bool AutoLoad();
    bool LoadBitmaps(const QString& normal, const QString& pressed, const QString& focused,
                     const QString& disabled);

    // The word under the arrow. The bitmaps spell it in English, in pixels;
    // a caption in another language is written in its place.
    void SetCaption(const QString& caption);
    QString Caption() const { return m_caption; }
    // Whether the face is drawn from the palette rather than the bitmaps.
    bool FollowsPalette() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintFromPalette();
    // Writes the caption in the word's place, with the focus frame around it
    // when the button has the focus.
    void PaintCaption(QPainter& painter, const QColor& color, bool pressed, bool focusFrame);

    QPixmap m_bitmap;
    QPixmap m_arrow;  // the normal bitmap's arrow alone, the face made transparent
    QPixmap m_bitmapSel;
    QPixmap m_bitmapFocus;
    QPixmap m_bitmapDisabled;
    QString m_caption;
};
