#include "framework/Resources.h"

#include "framework/DialogLayout.h"
#include "framework/Resource.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>

namespace {

// Rounds half away from zero.
int MulDiv(int value, int numerator, int denominator)
{
    const qint64 product = qint64(value) * numerator;
    const qint64 half = denominator / 2;
    return int(product >= 0 ? (product + half) / denominator : (product - half) / denominator);
}

}  // namespace

/* TRANSLATOR Resources

   The controls of the main window, the About box and the progress window,
   the window's menu and the item menu of the folder trees.
*/

const DialogTemplate& LoadDialogTemplate(int id)
{
    using I = DialogItemTemplate;
    static const DialogTemplate kMain{
        IDD_MAIN,
        "Tollivander",
        433,
        340,
        {
            // In the order Tab takes: left to right, then down the buttons.
            {IDC_SOURCE_TREE, I::Tree, "", 7, 7, 157, 282},
            {IDC_COPY, I::OwnerDrawButton, "rightarrow", 170, 67, 38, 14},
            {IDC_DEST_TREE, I::Tree, "", 222, 7, 150, 282},
            // Where a Copy goes and how to add a backup, up to three lines.
            {IDC_DEST_HINT, I::Text, "", 222, 293, 150, 12},
            //: Under the destination folders: the copies go into a sub-folder named by the day each picture was taken.
            {IDC_DAY_FOLDERS, I::CheckBox, QT_TRANSLATE_NOOP("Resources", "Into a folder for each &day"), 222, 319, 150, 10},
            {IDC_RESET, I::Button, QT_TRANSLATE_NOOP("Resources", "&Reset"), 376, 274, 50, 14},
            {IDC_ABOUT, I::Button, QT_TRANSLATE_NOOP("Resources", "&About"), 376, 297, 50, 14},
            {IDCANCEL, I::Button, QT_TRANSLATE_NOOP("Resources", "&Cancel"), 376, 317, 50, 16},
            // The answer of the last copy, under both trees once there is one.
            {IDC_VERDICT, I::Panel, "", 7, 259, 365, 30},
        },
        // The trees take the extra width, each in proportion to its own;
        // the extra height goes between the Copy and the Reset button. At the
        // smallest size the trees keep a third of their width, and the
        // Reset button comes up to about the Copy button's level.
        {{7, 164}, {222, 372}},
        {{81, 274}},
        230,
        150,
    };
    static const DialogTemplate kAbout{
        IDD_ABOUTBOX,
        QT_TRANSLATE_NOOP("Resources", "About Tollivander"),
        235,
        55,
        {
            {-1, I::Icon, "", 11, 17, 20, 20},
            //: %1 is the version, such as 1.0.0.2.
            {-1, I::Text, QT_TRANSLATE_NOOP("Resources", "Tollivander Version %1"), 40, 10, 119, 8},
            {-1, I::Text, QT_TRANSLATE_NOOP("Resources", "Copyright (C) 2026 kestu"), 40, 25, 119, 8},
            {-1, I::Text, QT_TRANSLATE_NOOP("Resources", "License: GNU GPL version 3 or later"), 40, 40, 188, 8},
            {IDOK, I::DefaultButton, QT_TRANSLATE_NOOP("Resources", "OK"), 178, 7, 50, 16},
        },
    };
    static const DialogTemplate kProgress{
        IDD_PROGRESS,
        QT_TRANSLATE_NOOP("Resources", "Copying Files"),
        234,
        108,
        {
            {IDC_PROGRESS, I::Progress, "", 19, 24, 196, 14},
            {-1, I::Text, QT_TRANSLATE_NOOP("Resources", "Copying files ..."), 19, 8, 196, 8},
            // The file being copied, then the figures of the whole command.
            {IDC_PROGRESS_FILE, I::Text, "", 19, 42, 196, 8},
            {IDC_PROGRESS_FIGURES, I::Text, "", 19, 58, 196, 8},
            // What became of a destination that stopped while the others go on.
            {IDC_PROGRESS_NOTICE, I::Text, "", 19, 72, 196, 8},
            //: Stops the copy; the file being written is thrown away.
            {IDCANCEL, I::Button, QT_TRANSLATE_NOOP("Resources", "&Stop"), 165, 88, 50, 14},
        },
        // Wider for the figures in a long language or a large font; the Stop
        // button stays at the right.
        {{19, 160}},
        {},
        234,
        108,
    };
    switch (id) {
    case IDD_ABOUTBOX:
        return kAbout;
    case IDD_PROGRESS:
        return kProgress;
    default:
        return kMain;
    }
}

DialogUnits::DialogUnits(const QFont& font)
{
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    m_baseX = (width / 26 + 1) / 2;
    m_baseY = metrics.height();
}

int DialogUnits::ToPixelsX(int units) const
{
    return MulDiv(units, m_baseX, 4);
}

int DialogUnits::ToPixelsY(int units) const
{
    return MulDiv(units, m_baseY, 8);
}

QRect DialogUnits::ToPixels(int x, int y, int cx, int cy) const
{
    return QRect(ToPixelsX(x), ToPixelsY(y), ToPixelsX(cx), ToPixelsY(cy));
}

namespace {

// A template's text in the user's language. A %1 in it is the program's
// version, which a text to translate cannot spell out.
QString TemplateText(const char* text)
{
    const QString translated = QCoreApplication::translate("Resources", text);
    return translated.contains(QLatin1String("%1")) ? translated.arg(QStringLiteral(TOLLIVANDER_VERSION))
                                                    : translated;
}

QWidget* StandardControl(const DialogItemTemplate& item, QWidget* dialog)
{
    const QString text = TemplateText(item.text);
    switch (item.kind) {
    case DialogItemTemplate::Icon: {
        auto* icon = new QLabel(dialog);
        icon->setPixmap(QIcon(ApplicationIconPath(32)).pixmap(32, 32));
        icon->setAccessibleName(QStringLiteral("Tollivander"));
        return icon;
    }
    case DialogItemTemplate::Text: {
        auto* label = new QLabel(text, dialog);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        return label;
    }
    case DialogItemTemplate::Progress:
        return new QProgressBar(dialog);
    case DialogItemTemplate::Panel: {
        auto* panel = new QFrame(dialog);
        panel->hide();
        return panel;
    }
    case DialogItemTemplate::CheckBox:
        return new QCheckBox(text, dialog);
    case DialogItemTemplate::DefaultButton: {
        auto* button = new QPushButton(text, dialog);
        button->setDefault(true);
        return button;
    }
    default: {
        // Enter goes to the focused button only, never to a default one.
        auto* button = new QPushButton(text, dialog);
        button->setAutoDefault(false);
        return button;
    }
    }
}

}  // namespace

QHash<int, QWidget*> CreateDialogControls(QDialog* dialog, const DialogTemplate& tmpl,
                                          const DialogControlFactory& make)
{
    dialog->setWindowTitle(TemplateText(tmpl.caption));
    auto* layout = new DialogLayout(dialog, tmpl);
    QHash<int, QWidget*> controls;
    for (const DialogItemTemplate& item : tmpl.items) {
        QWidget* control = make ? make(item, dialog) : nullptr;
        if (!control)
            control = StandardControl(item, dialog);
        layout->AddControl(control, item);
        if (item.id != -1)
            controls.insert(item.id, control);
    }
    dialog->resize(layout->sizeHint());
    layout->activate();
    return controls;
}

QString LoadResourceString(int id)
{
    if (id == IDS_ABOUTBOX)
        return QCoreApplication::translate("Resources", "&About Tollivander...");
    return QString();
}

QMenu* LoadItemMenu(QWidget* parent)
{
    auto* menu = new QMenu(QCoreApplication::translate("Resources", "Popup Menu"), parent);
    menu->addAction(QCoreApplication::translate("Resources", "&Delete"))->setData(ID_ITEM_DELETE);
    //: The menu entry that makes a folder.
    menu->addAction(QCoreApplication::translate("Resources", "&New Folder"))->setData(ID_ITEM_NEWFOLDER);
    menu->addAction(QCoreApplication::translate("Resources", "&Rename"))->setData(ID_ITEM_RENAME);
    return menu;
}

QString ApplicationIconPath(int size)
{
    return QStringLiteral(":/icons/tollivander-%1.png").arg(size);
}
