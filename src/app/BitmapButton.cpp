#include "app/BitmapButton.h"

#include <QPainter>

namespace {

QPixmap LoadBitmap(const QString& name)
{
    // Resource names are looked up regardless of case.
    return QPixmap(QStringLiteral(":/bitmaps/%1.png").arg(name.toUpper()));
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

QSize CBitmapButton::sizeHint() const
{
    return m_bitmap.isNull() ? QSize(64, 45) : m_bitmap.size();
}

void CBitmapButton::paintEvent(QPaintEvent*)
{
    const QPixmap* image = &m_bitmap;
    if (isDown() && !m_bitmapSel.isNull())
        image = &m_bitmapSel;
    else if (hasFocus() && !m_bitmapFocus.isNull())
        image = &m_bitmapFocus;
    else if (!isEnabled() && !m_bitmapDisabled.isNull())
        image = &m_bitmapDisabled;
    QPainter painter(this);
    painter.drawPixmap(0, 0, *image);  // unscaled; the focused image's extra row is clipped
}
