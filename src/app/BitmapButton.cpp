#include "app/BitmapButton.h"

#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

namespace {

QPixmap LoadBitmap(const QString& name)
{
    // Resource names are looked up regardless of case.
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(name.toUpper()));
}

// Where the bitmaps have their word, in their pixels: below the arrow,
// inside the face of every state, the focused state's dotted frame included.
const QRect kWordArea(3, 24, 58, 17);
// The colours of the bitmaps' face and word (res/src), the word grey when
// pressed.
const QColor kFace(0xd4, 0xd0, 0xc8);
const QColor kWord(0x00, 0x00, 0x00);
const QColor kPressedWord(0x80, 0x80, 0x80);
// The word the bitmaps spell.
const QLatin1String kBitmapWord("Copy");

// The green of the arrow, fill and outline, without the face around it.
QPixmap ArrowOf(const QPixmap& bitmap)
{
    QImage image = bitmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (y >= kWordArea.top() || c.green() < c.red() + 60 || c.green() < c.blue() + 60)
                image.setPixelColor(x, y, Qt::transparent);
        }
    }
    return QPixmap::fromImage(image);
}

// A dotted frame of every other pixel, as the focused bitmap draws it.
void DrawDottedFrame(QPainter& painter, const QRect& frame, const QColor& color)
{
    for (int x = frame.left(); x <= frame.right(); x += 2) {
        painter.fillRect(x, frame.top(), 1, 1, color);
        painter.fillRect(x, frame.bottom(), 1, 1, color);
    }
    for (int y = frame.top(); y <= frame.bottom(); y += 2) {
        painter.fillRect(frame.left(), y, 1, 1, color);
        painter.fillRect(frame.right(), y, 1, 1, color);
    }
}

}  // namespace

CBitmapButton::CBitmapButton(QWidget* parent) : QAbstractButton(parent)
{
    setFocusPolicy(Qt::StrongFocus);
}

bool CBitmapButton::LoadBitmaps(const QString& normal, const QString& pressed, const QString& focused,
                                const QString& disabled)
{
    m_bitmap = LoadBitmap(normal);
    m_bitmapSel = LoadBitmap(pressed);
    m_bitmapFocus = LoadBitmap(focused);
    m_bitmapDisabled = LoadBitmap(disabled);
    m_arrow = m_bitmap.isNull() ? QPixmap() : ArrowOf(m_bitmap);
    updateGeometry();
    update();
    return !m_bitmap.isNull();
}

bool CBitmapButton::AutoLoad()
{
    const QString name = text();
    if (!LoadBitmaps(name + QLatin1Char('U'), name + QLatin1Char('D'), name + QLatin1Char('F'),
                     name + QLatin1Char('X')))
        return false;
    resize(m_bitmap.size());
    return true;
}

void CBitmapButton::SetCaption(const QString& caption)
{
    m_caption = caption;
    update();
}

QSize CBitmapButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(64, 45) : m_bitmap.size();
}

bool CBitmapButton::FollowsPalette() const
{
    return palette().color(QPalette::Button).lightness() < 128;
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    if (FollowsPalette()) {
        PaintFromPalette();
        return;
    }
    const QPixmap* image = &m_bitmap;
    if (isDown() && !m_bitmapSel.isNull())
        image = &m_bitmapSel;
    else if (hasFocus() && !m_bitmapFocus.isNull())
        image = &m_bitmapFocus;
    else if (!isEnabled() && !m_bitmapDisabled.isNull())
        image = &m_bitmapDisabled;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *image);  // unscaled; the focused image's extra row is clipped
    if (m_caption.isEmpty() || m_caption == kBitmapWord)
        return;
    painter.fillRect(kWordArea, kFace);
    const bool pressed = image == &m_bitmapSel;
    PaintCaption(painter, pressed ? kPressedWord : kWord, pressed, image == &m_bitmapFocus);
}

void CBitmapButton::PaintFromPalette()
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    option.initFrom(this);
    option.state |= isDown() ? QStyle::State_Sunken : QStyle::State_Raised;
    painter.drawControl(QStyle::CE_PushButtonBevel, option);
    const bool pressed = isDown();
    if (!isEnabled())
        painter.setOpacity(0.5);
    painter.drawPixmap(pressed ? QPoint(1, 1) : QPoint(), m_arrow);
    painter.setOpacity(1.0);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    PaintCaption(painter, palette().color(group, QPalette::ButtonText), pressed, hasFocus() && !pressed);
}

void CBitmapButton::PaintCaption(QPainter& painter, const QColor& color, bool pressed, bool focusFrame)
{
    const QString caption = m_caption.isEmpty() ? QString(kBitmapWord) : m_caption;
    // As large as the bitmaps' word, smaller when the caption is wider.
    QFont font = this->font();
    int size = 12;
    font.setPixelSize(size);
    while (size > 6 && QFontMetrics(font).horizontalAdvance(caption) > kWordArea.width() - 6)
        font.setPixelSize(--size);
    painter.setFont(font);
    const QRect area = kWordArea.translated(pressed ? QPoint(1, 1) : QPoint());
    painter.setPen(color);
    QRect written;
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine, caption, &written);
    if (focusFrame)
        DrawDottedFrame(painter, written.adjusted(-3, -2, 3, 2) & kWordArea, color);
}
