#pragma once

// The program's resources: dialog templates laid out in dialog units, the item
// menu and the string table.

#include <QFont>
#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

#include <functional>

class QDialog;
class QMenu;
class QWidget;

struct DialogItemTemplate {
    // A Panel is made by the dialog's own factory. It lies over the bottom of
    // the controls above it and, while shown, takes their room as far up as
    // its content needs (DialogLayout); hidden, it gives the room back.
    enum Kind { Button, OwnerDrawButton, DefaultButton, CheckBox, Tree, Progress, Text, Icon, Panel };
    int id;
    Kind kind;
    const char* text;
    int x, y, cx, cy;
};

// A span of a template, across or down, in dialog units.
struct DialogSpan {
    int from, to;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int cx, cy;
    QList<DialogItemTemplate> items;
    // A resizable dialog: the spans that take its extra room, and its
    // smallest size (DialogLayout). Without spans its size is fixed.
    QList<DialogSpan> stretchX = {};
    QList<DialogSpan> stretchY = {};
    int minCx = 0;
    int minCy = 0;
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

private:
    int m_baseX;
    int m_baseY;
};

// Makes the template's controls on the dialog in template order, which is
// also the tab order, and gives the dialog its caption, the template's size
// and a DialogLayout that keeps the controls in place: a fixed size unless the
// template is resizable. A control that `make` returns for an item takes the
// place of the standard one of its kind. The controls by id; those with id -1
// are left out.
using DialogControlFactory = std::function<QWidget*(const DialogItemTemplate& item, QWidget* dialog)>;
QHash<int, QWidget*> CreateDialogControls(QDialog* dialog, const DialogTemplate& tmpl,
                                          const DialogControlFactory& make = {});

QString LoadResourceString(int id);

// The item menu: its actions carry their command ids as data.
QMenu* LoadItemMenu(QWidget* parent);

// The normal application icon, in every size drawn.
QString ApplicationIconPath(int size);
