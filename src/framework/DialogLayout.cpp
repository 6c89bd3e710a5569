/*
 * Computes the pixel rectangle of each templated control for a given dialog size and applies it.
 * Place turns one template item into pixels and shifts its edges by their share of the room beyond
 * sizeHint; PlaceAll does so for the whole list, then lets shown panels cut into the controls
 * above them. Adding a control and setting the geometry both go through PlaceAll. The size
 * functions tell Qt how far each axis may shrink or grow, which depends on whether the template
 * has spans there.
 */
#include "framework/DialogLayout.h"

#include <QDialog>

namespace {

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator)
{
    // An axis without spans has length 0, and its edges stay where the template puts them.
    if (denominator == 0)
        return 0;
    const qint64 product = qint64(value) * numerator;
    // Integer division cuts toward zero, so the half is added in the direction of the sign: 7/2
    // becomes (7 + 1)/2 = 4, and -7/2 becomes (-7 - 1)/2 = -4.
    const qint64 half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

int Length(const QList<DialogSpan>& spans)
{
    int length = 0;
    for (const DialogSpan& span : spans)
        length += span.to - span.from;
    return length;
}

// How much of the spans lies before a position: the share of the extra room
// by which an edge there moves is this over the spans' whole length.
int LengthBefore(const QList<DialogSpan>& spans, int position)
{
    int length = 0;
    // A span wholly before the position counts in full, one after it as 0. With spans 7-164 and
    // 222-372, position 170 gives 157 and position 300 gives 157 + 78 = 235.
    for (const DialogSpan& span : spans)
        length += qBound(0, position - span.from, span.to - span.from);
    return length;
}

}  // namespace

DialogLayout::DialogLayout(QDialog* dialog, const DialogTemplate& tmpl)
    : QLayout(dialog), m_template(tmpl), m_units(dialog->font())
{
    setContentsMargins(0, 0, 0, 0);
    setSizeConstraint(IsResizable() ? QLayout::SetMinimumSize : QLayout::SetFixedSize);
}

DialogLayout::~DialogLayout()
{
    // The layout owns its items, but deleting a QWidgetItem leaves its widget alone; that belongs
    // to the dialog.
    for (const Entry& entry : std::as_const(m_entries))
        delete entry.item;
}

bool DialogLayout::IsResizable() const
{
    return !m_template.stretchX.isEmpty() || !m_template.stretchY.isEmpty();
}

void DialogLayout::AddControl(QWidget* control, const DialogItemTemplate& item)
{
    addChildWidget(control);
    m_entries.append({new QWidgetItem(control), true, item});
    // The entry must be appended first, as last() is then this control's rectangle. It gives the
    // control its place before any layout pass.
    control->setGeometry(PlaceAll(sizeHint()).last());
    invalidate();
}

void DialogLayout::addItem(QLayoutItem* item)
{
    m_entries.append({item, false, {}});
    invalidate();
}

QLayoutItem* DialogLayout::itemAt(int index) const
{
    return index >= 0 && index < m_entries.size() ? m_entries.at(index).item : nullptr;
}

QLayoutItem* DialogLayout::takeAt(int index)
{
    if (index < 0 || index >= m_entries.size())
        return nullptr;
    // The item leaves the list, so the destructor will not delete it; the caller owns it from
    // here.
    QLayoutItem* item = m_entries.takeAt(index).item;
    invalidate();
    return item;
}

int DialogLayout::count() const
{
    return int(m_entries.size());
}

QSize DialogLayout::sizeHint() const
{
    return QSize(m_units.ToPixelsX(m_template.cx), m_units.ToPixelsY(m_template.cy));
}

QSize DialogLayout::minimumSize() const
{
    // An axis without spans keeps the template's size here and in maximumSize, which fixes the
    // dialog in that direction.
    QSize size = sizeHint();
    if (!m_template.stretchX.isEmpty())
        size.setWidth(m_units.ToPixelsX(m_template.minCx));
    if (!m_template.stretchY.isEmpty())
        size.setHeight(m_units.ToPixelsY(m_template.minCy));
    return size;
}

QSize DialogLayout::maximumSize() const
{
    QSize size = sizeHint();
    if (!m_template.stretchX.isEmpty())
        size.setWidth(QLAYOUTSIZE_MAX);
    if (!m_template.stretchY.isEmpty())
        size.setHeight(QLAYOUTSIZE_MAX);
    return size;
}

Qt::Orientations DialogLayout::expandingDirections() const
{
    Qt::Orientations directions;
    if (!m_template.stretchX.isEmpty())
        directions |= Qt::Horizontal;
    if (!m_template.stretchY.isEmpty())
        directions |= Qt::Vertical;
    return directions;
}

void DialogLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    const QList<QRect> places = PlaceAll(rect.size());
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        // Not through the item, which would fit a control to its size hint.
        if (m_entries.at(i).placed)
            m_entries.at(i).item->widget()->setGeometry(places.at(i).translated(rect.topLeft()));
    }
}

QList<QRect> DialogLayout::PlaceAll(const QSize& size) const
{
    QList<QRect> places;
    places.reserve(m_entries.size());
    // Items without a template get a null rectangle, so that places and m_entries share their
    // indexes.
    for (const Entry& entry : std::as_const(m_entries))
        places.append(entry.placed ? Place(entry, size) : QRect());
    for (qsizetype p = 0; p < m_entries.size(); ++p) {
        const Entry& panel = m_entries.at(p);
        QWidget* widget = panel.placed ? panel.item->widget() : nullptr;
        // isHidden tells of an explicit hide, so a panel that is to show already takes its room
        // before the dialog itself is on screen.
        if (!widget || panel.tmpl.kind != DialogItemTemplate::Panel || widget->isHidden())
            continue;
        QRect& room = places[p];
        const int wanted = widget->hasHeightForWidth() ? widget->heightForWidth(room.width())
                                                       : widget->sizeHint().height();
        // The bottom edge stays and the top moves up. A panel at top 300 with height 60 that wants
        // 90 in a dialog 400 high gets top 359 + 1 - 90 = 270; wanting 300, it would be held to
        // 200. It never gets less than its template height.
        room.setTop(room.bottom() + 1 - qBound(room.height(), wanted, qMax(room.height(), size.height() / 2)));
        const int gap = m_units.ToPixelsY(4);
        QRect covered;
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            QRect& above = places[i];
            // Left alone are controls beside the panel, those ending above the gap and those
            // starting at or below the panel's top.
            if (i == p || !m_entries.at(i).placed || above.left() > room.right() || above.right() < room.left()
                || above.bottom() < room.top() - gap || above.top() >= room.top())
                continue;
            // With the panel's top at 270 and a gap of 8, the control ends at 261, leaving rows
            // 262 to 269 free.
            above.setBottom(room.top() - gap - 1);
            covered |= above;
        }
        // Flush with the controls it lies under, whatever the rounding of
        // their edges.
        if (!covered.isNull()) {
            room.setLeft(covered.left());
            room.setRight(covered.right());
        }
    }
    return places;
}

QRect DialogLayout::Place(const Entry& entry, const QSize& size) const
{
    const DialogItemTemplate& item = entry.tmpl;
    // Negative when the dialog is smaller than its template; the edges then move back by the same
    // shares.
    const QSize extra = size - sizeHint();
    const int lengthX = Length(m_template.stretchX);
    const int lengthY = Length(m_template.stretchY);
    const auto moveX = [&](int x) { return Scale(extra.width(), LengthBefore(m_template.stretchX, x), lengthX); };
    const auto moveY = [&](int y) { return Scale(extra.height(), LengthBefore(m_template.stretchY, y), lengthY); };

    const QRect base = m_units.ToPixels(item.x, item.y, item.cx, item.cy);
    // Each edge moves by its own position. With spans 7-164 and 222-372 and 307 extra pixels, an
    // item from 222 to 372 has its left edge moved by 157 and its right by 307, so it grows by
    // 150.
    const QRect rect = base.adjusted(moveX(item.x), moveY(item.y), moveX(item.x + item.cx), moveY(item.y + item.cy));
    switch (item.kind) {
    case DialogItemTemplate::Icon:
        return QRect(rect.topLeft(), QSize(32, 32));  // an icon control takes the icon's size
    case DialogItemTemplate::OwnerDrawButton:
        return QRect(rect.topLeft(), entry.item->widget()->sizeHint());  // its bitmap's size
    case DialogItemTemplate::Text:
        // Twice the height, downwards only: a text 16 pixels high at 40 covers rows 40 to 71.
        return rect.adjusted(0, 0, 0, rect.height());
    default:
        return rect;
    }
}
