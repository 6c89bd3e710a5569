#pragma once

// The program's resources: dialog templates laid out in dialog units, the item
// menu and the string table.

#include <QFont>
#include <QList>
#include <QRect>
#include <QString>

class QMenu;
class QWidget;

struct DialogItemTemplate {
    enum Kind { Button, OwnerDrawButton, DefaultButton, Tree, Progress, Text, Icon };
    int id;
    Kind kind;
    const char* text;
    int x, y, cx, cy;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;
    QList<DialogItemTemplate> items;
};

const DialogTemplate& LoadDialogTemplate(int id);

// Dialog units to pixels with the dialog font's base units: a quarter of the
// average character width across, an eighth of the font height down.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    int ToPixelsX(int units) const;
    int ToPixelsY(int units) const;
    QRect ToPixels(int x, int y, int cx, int cy) const;
    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }

private:
    int m_baseX;
    int m_baseY;
};

// Lays out the template's controls on the dialog and sizes it; a control that
// the caller supplies for an id (through `make`) takes the place of the
// standard one.
QString LoadResourceString(int id);

// The first popup of IDR_ITEM_MENU: its actions carry their command ids as
// data.
QMenu* LoadItemMenu(QWidget* parent);

// The normal application icon, in every size drawn.
QString ApplicationIconPath(int size);
