#include "CAboutDialog.h"

#include "MessageBox.h"
#include "Resource.h"
#include "Resources.h"

#include <QIcon>
#include <QLabel>
#include <QPushButton>

// Owned by the main window, so it opens centred over it and blocks it.
CAboutDialog::CAboutDialog(QWidget* parent) : QDialog(parent ? parent : AfxGetMainWnd())
{
    const DialogTemplate& tmpl = LoadDialogTemplate(IDD_ABOUTBOX);
    const DialogUnits units(font());
    setWindowTitle(QString::fromUtf8(tmpl.caption));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    for (const DialogItemTemplate& item : tmpl.items) {
        const QRect rect = units.ToPixels(item.x, item.y, item.cx, item.cy);
        const QString text = QString::fromUtf8(item.text);
        switch (item.kind) {
        case DialogItemTemplate::Icon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(QIcon(ApplicationIconPath(32)).pixmap(32, 32));
            icon->setAccessibleName(QStringLiteral("Tollivander"));
            icon->setGeometry(QRect(rect.topLeft(), QSize(32, 32)));  // an icon control takes the icon's size
            break;
        }
        case DialogItemTemplate::Text: {
            auto* label = new QLabel(text, this);
            label->setTextFormat(Qt::PlainText);
            label->setGeometry(rect.adjusted(0, 0, 0, rect.height()));
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            break;
        }
        default: {
            auto* button = new QPushButton(text, this);
            button->setGeometry(rect);
            button->setDefault(item.kind == DialogItemTemplate::DefaultButton);
            connect(button, &QPushButton::clicked, this, &QDialog::accept);
            break;
        }
        }
    }
    setFixedSize(units.ToPixelsX(tmpl.cx), units.ToPixelsY(tmpl.cy));
}
