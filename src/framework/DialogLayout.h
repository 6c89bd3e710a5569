#pragma once

#include "framework/Resources.h"

#include <QLayout>
#include <QList>

// Places a dialog's controls where its template puts them. A resizable
// template names the spans, across and down, that take the room a larger
// dialog has beyond the template's size, each in proportion to its length,
// and give it back down to the template's minimum size; every control edge
// moves by what the spans before it took, so what lies past a span moves
// along and what lies across one grows with it. A template without spans
// makes a dialog of its fixed size. A shown panel takes the bottom of the
// controls it lies over, up to its content's height (at most half the
// dialog's); a hidden one leaves them their whole height.
class DialogLayout : public QLayout {
public:
    DialogLayout(QDialog* dialog, const DialogTemplate& tmpl);
    ~DialogLayout() override;

    // The control keeps the place the item gives it. Items added otherwise
    // (addWidget) are not moved.
    void AddControl(QWidget* control, const DialogItemTemplate& item);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* item;
        bool placed;  // from a template item, which `tmpl` holds
        DialogItemTemplate tmpl;
    };
    bool IsResizable() const;
    QRect Place(const Entry& entry, const QSize& size) const;
    // Every placed control's rectangle, the panels' room taken.
    QList<QRect> PlaceAll(const QSize& size) const;

    DialogTemplate m_template;
    DialogUnits m_units;
    QList<Entry> m_entries;
};
