// The column's width: as wide as the widest label of the whole tree, shown
// or collapsed, kept up to date without measuring every label again.

#include "trees/TreeItem.h"

#include "filesystem/NativeName.h"

#include <QEvent>
#include <QHeaderView>

#include <QtMath>

#include <utility>

// Shaping a name costs microseconds, too much for a hundred thousand of them.
// A name of characters that render one glyph each, without joining or
// combining, is as wide as the advances of its characters, kept per
// character; kerning and ligatures only narrow it. Any other name is shaped.
int CTreeCtrl::MeasureLabel(const QString& text) const
{
    if (!m_metrics) {
        m_metrics.emplace(font());
        m_advances.fill(-1);
    }
    qreal width = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit < 0x20 || (unit >= 0x7F && unit < 0xA0) || unit >= char16_t(m_advances.size()))
            return qCeil(m_metrics->horizontalAdvance(NativeName::Display(text)));
        qreal& advance = m_advances[unit];
        if (advance < 0)
            advance = m_metrics->horizontalAdvance(c);
        width += advance;
    }
    return qCeil(width);
}

void CTreeCtrl::TrackWidth(TreeItem* item, const QString& text)
{
    item->m_width = item->m_depth * indentation() + MeasureLabel(text);
    if (m_widths.Add(item->m_width))
        ScheduleColumnFit();
}

void CTreeCtrl::UntrackWidth(TreeItem* item)
{
    if (item->m_width < 0)
        return;
    // Only the loss of the widest can narrow the column.
    if (m_widths.Remove(std::exchange(item->m_width, -1)))
        ScheduleColumnFit();
}

void CTreeCtrl::RemeasureAll()
{
    m_metrics.reset();
    m_widths.Clear();
    m_items.ForEach([this](TreeItem* item) {
        item->m_width = -1;
        TrackWidth(item, item->text(0));
    });
    ScheduleColumnFit();
}

// Once for all the changes of one handler or one batch, from the event loop.
void CTreeCtrl::ScheduleColumnFit()
{
    if (m_fitPending)
        return;
    m_fitPending = true;
    QMetaObject::invokeMethod(this, [this] { FitColumn(); }, Qt::QueuedConnection);
}

void CTreeCtrl::FitColumn() const
{
    if (!m_fitPending)
        return;
    m_fitPending = false;
    int width = 0;
    if (!m_widths.IsEmpty()) {
        // What a row needs beside its text: check box, icon and margins,
        // read off the style for a sample label.
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration
                        | QStyleOptionViewItem::HasDisplay;
        option.decorationSize = iconSize();
        option.text = QStringLiteral("M");
        const int frame = style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).width()
                        - MeasureLabel(option.text);
        const int rootIndent = rootIsDecorated() ? indentation() : 0;
        width = rootIndent + m_widths.Widest() + frame;
    }
    if (header()->sectionSize(0) != width)
        header()->resizeSection(0, width);
}

void CTreeCtrl::changeEvent(QEvent* event)
{
    QTreeWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        RemeasureAll();
}
