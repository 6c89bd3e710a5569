// The main window: its controls as the template lays them out, how they
// follow the window's size and fit the screen, the keyboard, the About box and
// the dispatcher's error box.

#include "NotificationServer.h"
#include "TestSupport.h"
#include "app/BitmapButton.h"
#include "app/CMainDialog.h"
#include "app/DiskFollower.h"
#include "copy/ProgressWindow.h"
#include "copy/VerdictPanel.h"
#include "framework/Resource.h"
#include "filesystem/FileSystem.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QAccessible>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QScreen>
#include <QSizeGrip>
#include <QStyleFactory>
#include <QtTest>

namespace {

const QList<int> kControls{IDC_COPY, IDCANCEL, IDC_DEST_TREE, IDC_DEST_HINT, IDC_DAY_FOLDERS, IDC_SOURCE_TREE, IDC_ABOUT, IDC_RESET};

QHash<int, QRect> ControlRects(const CMainDialog& dlg)
{
    QHash<int, QRect> rects;
    for (int id : kControls)
        rects.insert(id, dlg.GetDlgItem(id)->geometry());
    return rects;
}

// Every control shown whole inside the window, none over another, and each
// one's own where the pointer meets it, the size grip's corner included.
void VerifyNoOverlap(const CMainDialog& dlg)
{
    const QHash<int, QRect> rect = ControlRects(dlg);
    const auto* grip = dlg.findChild<QSizeGrip*>();
    QVERIFY(grip && grip->isVisible());
    for (int a : kControls) {
        QWidget* control = dlg.GetDlgItem(a);
        QVERIFY2(control->isVisible(), qPrintable(QString::number(a)));
        QVERIFY2(dlg.rect().contains(rect[a]), qPrintable(QString::number(a)));
        for (int b : kControls)
            QVERIFY2(a == b || !rect[a].intersects(rect[b]), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
        for (const QPoint& point : {rect[a].topLeft(), rect[a].topRight(), rect[a].bottomLeft(), rect[a].bottomRight()}) {
            QWidget* under = dlg.childAt(point);
            QVERIFY2(under == control || control->isAncestorOf(under),
                     qPrintable(QStringLiteral("%1 at %2").arg(a).arg(QDebug::toString(point))));
        }
    }
}

QString AccessibleText(QWidget* widget, QAccessible::Text which)
{
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face ? face->text(which) : QString();
}

QRect OnScreen(const QWidget* widget)
{
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

}  // namespace

class tst_MainDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void resizing_data();
    void resizing();
    void fitsTheScreen_data();
    void fitsTheScreen();
    void keyboard();
    void enterNeverCloses();
    void escapeCloses();
    void aboutBox_data();
    void aboutBox();
    void systemMenu();
    void fileErrorsEndInTheErrorBox();
    void accessibleTree();
    void copyButtonFollowsThePalette_data();
    void copyButtonFollowsThePalette();
    void verdictWithoutNotificationService_data();
    void verdictWithoutNotificationService();
    void treesFollowTheDisk();

private:
    QFont m_font;
    std::unique_ptr<ConfigFixture> m_config;
    std::unique_ptr<DriveFixture> m_drives;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<CMainDialog> m_dlg;
};

void tst_MainDialog::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
    m_font = QApplication::font();
    // A session bus that no notification service is on, or none at all: the
    // window alone tells how a copy ended.
    static PrivateBus bus;
    qputenv("DBUS_SESSION_BUS_ADDRESS",
            bus.address().isEmpty() ? QByteArray("unix:path=/nonexistent/bus") : bus.address().toUtf8());
}

void tst_MainDialog::init()
{
    m_config = std::make_unique<ConfigFixture>();
    m_drives = std::make_unique<DriveFixture>(std::initializer_list<char>{'c', 'd'});
    m_boxes = std::make_unique<MessageBoxRecorder>();
    m_dlg = std::make_unique<CMainDialog>();
    QVERIFY(m_dlg->Create());
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void tst_MainDialog::cleanup()
{
    m_dlg.reset();
    m_boxes.reset();
    m_drives.reset();
    m_config.reset();
    QApplication::setFont(m_font);
}

// Checked by how the controls stand to each other and to the window, not by
// the figures the layout is computed from.
void tst_MainDialog::layout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Tollivander"));
    // A main window: resizable, with a size grip and the minimise and
    // maximise boxes, down to a minimum smaller than its first size.
    QVERIFY(m_dlg->isSizeGripEnabled());
    QCOMPARE(m_dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint),
             Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    QCOMPARE(m_dlg->maximumSize(), QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
    QVERIFY(m_dlg->minimumWidth() < m_dlg->width() && m_dlg->minimumHeight() < m_dlg->height());

    for (int id : kControls)
        QVERIFY(m_dlg->GetDlgItem(id));
    VerifyNoOverlap(*m_dlg);
    if (QTest::currentTestFailed())
        return;
    const QHash<int, QRect> rect = ControlRects(*m_dlg);
    for (int id : kControls) {
        if (auto* button = qobject_cast<QPushButton*>(m_dlg->GetDlgItem(id))) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }
    QCOMPARE(rect[IDC_COPY].size(), QSize(64, 45));  // the bitmap's size

    // Source tree, Copy button, destination tree and the button column, left
    // to right; the trees of one height side by side, Copy in their upper half.
    const QRect source = rect[IDC_SOURCE_TREE];
    const QRect dest = rect[IDC_DEST_TREE];
    QVERIFY(source.right() < rect[IDC_COPY].left() && rect[IDC_COPY].right() < dest.left());
    QCOMPARE(source.top(), dest.top());
    QCOMPARE(source.height(), dest.height());
    QVERIFY(source.width() > dest.width());
    QVERIFY(source.height() > m_dlg->height() * 3 / 4);
    // Under the destination tree, within its width: where a Copy goes.
    const QRect hint = rect[IDC_DEST_HINT];
    QVERIFY(hint.top() > dest.bottom() && hint.left() == dest.left() && hint.right() <= dest.right());
    QVERIFY(rect[IDC_COPY].center().y() < source.center().y());
    // Reset, About and Cancel one above the other, flush in one column at the
    // bottom right.
    for (int id : {IDC_RESET, IDC_ABOUT, IDCANCEL}) {
        QVERIFY(dest.right() < rect[id].left());
        QCOMPARE(rect[id].left(), rect[IDCANCEL].left());
        QCOMPARE(rect[id].width(), rect[IDCANCEL].width());
    }
    QVERIFY(rect[IDC_RESET].bottom() < rect[IDC_ABOUT].top());
    QVERIFY(rect[IDC_ABOUT].bottom() < rect[IDCANCEL].top());
    QVERIFY(m_dlg->height() - rect[IDCANCEL].bottom() < rect[IDCANCEL].height());
    QVERIFY(m_dlg->width() - rect[IDCANCEL].right() < rect[IDCANCEL].height());

    QCOMPARE(m_dlg->GetDlgItem(IDC_COPY)->accessibleName(), QStringLiteral("Copy"));
    QCOMPARE(m_dlg->GetDlgItem(IDC_SOURCE_TREE)->accessibleName(), QStringLiteral("Source folders"));
    QCOMPARE(m_dlg->GetDlgItem(IDC_DEST_TREE)->accessibleName(), QStringLiteral("Destination folders"));
}

void tst_MainDialog::resizing_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::newRow("larger") << 301 << 207;
    QTest::newRow("wider") << 160 << 0;
    QTest::newRow("taller") << 0 << 99;
    QTest::newRow("smaller") << -97 << -61;
    QTest::newRow("to the minimum") << -10000 << -10000;
}

// The trees take the extra room, split in proportion to their first widths;
// Copy keeps its place between them, the other buttons theirs at the bottom
// right; the window goes no smaller than its minimum, where nothing overlaps.
void tst_MainDialog::resizing()
{
    QFETCH(int, dx);
    QFETCH(int, dy);

    const QSize before = m_dlg->size();
    const QHash<int, QRect> was = ControlRects(*m_dlg);
    const QSize wanted = (before + QSize(dx, dy)).expandedTo(m_dlg->minimumSize());
    m_dlg->resize(before + QSize(dx, dy));
    QTRY_COMPARE(m_dlg->size(), wanted);
    QTRY_COMPARE(m_dlg->GetDlgItem(IDCANCEL)->geometry().bottom() - was[IDCANCEL].bottom(),
                 wanted.height() - before.height());
    dx = wanted.width() - before.width();
    dy = wanted.height() - before.height();
    const QHash<int, QRect> now = ControlRects(*m_dlg);

    const int sourceGrew = now[IDC_SOURCE_TREE].width() - was[IDC_SOURCE_TREE].width();
    const int destGrew = now[IDC_DEST_TREE].width() - was[IDC_DEST_TREE].width();
    QCOMPARE(sourceGrew + destGrew, dx);
    const double sourceShare = double(was[IDC_SOURCE_TREE].width())
                               / (was[IDC_SOURCE_TREE].width() + was[IDC_DEST_TREE].width());
    QVERIFY2(qAbs(sourceGrew - dx * sourceShare) <= 1.0, qPrintable(QStringLiteral("%1 of %2").arg(sourceGrew).arg(dx)));
    for (int tree : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
        QCOMPARE(now[tree].top(), was[tree].top());
        QCOMPARE(now[tree].height(), was[tree].height() + dy);
    }
    QCOMPARE(now[IDC_SOURCE_TREE].left(), was[IDC_SOURCE_TREE].left());
    QCOMPARE(now[IDC_COPY].left() - now[IDC_SOURCE_TREE].right(), was[IDC_COPY].left() - was[IDC_SOURCE_TREE].right());
    QCOMPARE(now[IDC_DEST_TREE].left() - now[IDC_COPY].right(), was[IDC_DEST_TREE].left() - was[IDC_COPY].right());
    QCOMPARE(now[IDC_COPY].top(), was[IDC_COPY].top());
    QCOMPARE(now[IDC_COPY].size(), was[IDC_COPY].size());
    for (int id : {IDC_RESET, IDC_ABOUT, IDCANCEL}) {
        QCOMPARE(now[id].size(), was[id].size());
        QCOMPARE(wanted.width() - now[id].right(), before.width() - was[id].right());
        QCOMPARE(wanted.height() - now[id].bottom(), before.height() - was[id].bottom());
    }
    VerifyNoOverlap(*m_dlg);
}

void tst_MainDialog::fitsTheScreen_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("application font") << 0;
    QTest::newRow("16 pt font") << 16;
}

// The window opens centred on the screen's available area with its frame and
// every control inside it, and so do the About box and the progress window.
void tst_MainDialog::fitsTheScreen()
{
    QFETCH(int, pointSize);
    if (pointSize) {
        m_dlg.reset();
        QFont font = QApplication::font();
        font.setPointSize(pointSize);
        QApplication::setFont(font);
        m_dlg = std::make_unique<CMainDialog>();
        QVERIFY(m_dlg->Create());
        QVERIFY(QTest::qWaitForWindowExposed(m_dlg.get()));
    }
    const QRect available = m_dlg->screen()->availableGeometry();
    qInfo() << "screen" << available << "scale" << m_dlg->devicePixelRatio() << "window" << m_dlg->frameGeometry()
            << "first size" << m_dlg->sizeHint();

    QVERIFY2(available.contains(m_dlg->frameGeometry()), qPrintable(QDebug::toString(m_dlg->frameGeometry())));
    // Centred, give or take the room kept for a frame of a size not yet known.
    const QPoint offCentre = m_dlg->geometry().center() - available.center();
    QVERIFY2(qAbs(offCentre.x()) <= 20 && qAbs(offCentre.y()) <= 30, qPrintable(QDebug::toString(offCentre)));
    // The template's size, or less where the screen has no room for it.
    const QSize hint = m_dlg->sizeHint();
    QVERIFY(m_dlg->width() == hint.width() || (m_dlg->width() < hint.width() && m_dlg->width() > available.width() - 100));
    QVERIFY(m_dlg->height() == hint.height()
            || (m_dlg->height() < hint.height() && m_dlg->height() > available.height() - 100));
    VerifyNoOverlap(*m_dlg);
    if (QTest::currentTestFailed())
        return;
    for (int id : kControls)
        QVERIFY2(available.contains(OnScreen(m_dlg->GetDlgItem(id))), qPrintable(QString::number(id)));

    QRect about;
    QTimer::singleShot(0, this, [&about] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* modal = QApplication::activeModalWidget();
        QTRY_VERIFY(modal->isVisible());
        about = modal->frameGeometry();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    m_dlg->SendSysCommand(IDM_ABOUTBOX);
    QVERIFY2(!about.isEmpty() && available.contains(about), qPrintable(QDebug::toString(about)));

    ProgressWindow progress(m_dlg.get());
    QWidget* progressWindow = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->windowTitle() == QStringLiteral("Copying Files"))
            progressWindow = window;
    QVERIFY(progressWindow);
    QVERIFY2(available.contains(progressWindow->frameGeometry()),
             qPrintable(QDebug::toString(progressWindow->frameGeometry())));
}

void tst_MainDialog::keyboard()
{
    // The Copy button has the focus, and Tab walks the window from left to
    // right, then down the buttons, and round again.
    QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_COPY));
    const QList<int> expected{IDC_SOURCE_TREE, IDC_COPY, IDC_DEST_TREE, IDC_DAY_FOLDERS, IDC_RESET, IDC_ABOUT, IDCANCEL};
    QList<int> order;
    m_dlg->GetDlgItem(IDC_SOURCE_TREE)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 8; ++i) {
        for (int id : kControls)
            if (m_dlg->GetDlgItem(id) == QApplication::focusWidget())
                order << id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, expected + QList<int>{IDC_SOURCE_TREE});
    // Shift+Tab walks it back.
    order.clear();
    m_dlg->GetDlgItem(IDC_SOURCE_TREE)->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 7; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        for (int id : kControls)
            if (m_dlg->GetDlgItem(id) == QApplication::focusWidget())
                order << id;
    }
    QCOMPARE(order, (QList<int>{IDCANCEL, IDC_ABOUT, IDC_RESET, IDC_DAY_FOLDERS, IDC_DEST_TREE, IDC_COPY, IDC_SOURCE_TREE}));
    m_dlg->GetDlgItem(IDC_COPY)->setFocus(Qt::TabFocusReason);

    // Space presses Copy: with nothing checked on the source side it says so.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_COMPARE(m_boxes->texts().size(), 1);
    QVERIFY2(m_boxes->texts().first().startsWith(QStringLiteral("Select the ")), qPrintable(m_boxes->texts().first()));
}

void tst_MainDialog::enterNeverCloses()
{
    m_dlg->GetDlgItem(IDC_SOURCE_TREE)->setFocus();
    QTest::keyClick(m_dlg->GetDlgItem(IDC_SOURCE_TREE), Qt::Key_Return);
    QTest::keyClick(m_dlg.get(), Qt::Key_Enter);
    QVERIFY(m_dlg->isVisible());
    QCOMPARE(m_boxes->texts(), QStringList());

    // On a button it presses that button, as it does everywhere.
    m_dlg->GetDlgItem(IDC_COPY)->setFocus();
    QTest::keyClick(m_dlg->GetDlgItem(IDC_COPY), Qt::Key_Return);
    QTRY_COMPARE(m_boxes->texts().size(), 1);
    QVERIFY(m_dlg->isVisible());
}

void tst_MainDialog::escapeCloses()
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!m_dlg->isVisible());
    QCOMPARE(m_dlg->result(), int(IDCANCEL));
}

void tst_MainDialog::aboutBox_data()
{
    QTest::addColumn<int>("way");
    QTest::addColumn<unsigned>("command");
    QTest::newRow("About button") << 0 << 0u;
    QTest::newRow("system command") << 1 << unsigned(IDM_ABOUTBOX);
    QTest::newRow("system command, low bits set") << 1 << unsigned(IDM_ABOUTBOX | 0xF);
}

void tst_MainDialog::aboutBox()
{
    QFETCH(int, way);
    QFETCH(unsigned, command);

    QString seen;
    QTimer::singleShot(0, this, [&seen] {
        QTRY_VERIFY(QApplication::activeModalWidget());
        QWidget* modal = QApplication::activeModalWidget();
        QStringList texts{modal->metaObject()->className()};
        for (auto* label : modal->findChildren<QLabel*>())
            if (!label->text().isEmpty())
                texts << label->text();
        seen = texts.join(QLatin1Char('|'));
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    if (way == 0)
        QTest::mouseClick(static_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_ABOUT)), Qt::LeftButton);
    else
        m_dlg->SendSysCommand(command);
    QVERIFY2(seen.startsWith(QStringLiteral("CAboutDialog|")), qPrintable(seen));
    // The version --version gives, whole.
    QVERIFY2(seen.contains(QStringLiteral("|Tollivander Version " TOLLIVANDER_VERSION "|")), qPrintable(seen));
    QVERIFY(seen.contains(QStringLiteral("|License: GNU GPL version 3 or later")));
    QVERIFY(m_dlg->isVisible());
}

void tst_MainDialog::systemMenu()
{
    QMenu* menu = m_dlg->GetSystemMenu(false);
    QStringList items;
    for (QAction* action : menu->actions())
        items << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(items, (QStringList{"&Close", "-", "&About Tollivander..."}));

    // Other system commands keep their meaning.
    m_dlg->SendSysCommand(SC_CLOSE);
    QTRY_VERIFY(!m_dlg->isVisible());
}

void tst_MainDialog::fileErrorsEndInTheErrorBox()
{
    m_dlg->RunHandler(
        [] { throw CFileException(CFileException::accessDenied, EACCES, QStringLiteral("e:\\DCIM\\P1.JPG")); });
    QCOMPARE(m_boxes->requests().size(), 1);
    const MessageBoxRequest& box = m_boxes->requests().first();
    QCOMPARE(box.text, QStringLiteral("Access to e:\\DCIM\\P1.JPG was denied."));
    QCOMPARE(box.type & MB_ICONMASK, unsigned(MB_ICONSTOP));
    QCOMPARE(box.type & MB_TYPEMASK, unsigned(MB_OK));
    QCOMPARE(box.caption, QStringLiteral("Tollivander"));
    // The window goes on working: the next handler runs as usual.
    QVERIFY(m_dlg->isVisible());
    bool next = false;
    m_dlg->RunHandler([&] { next = true; });
    QVERIFY(next);
    QCOMPARE(m_boxes->requests().size(), 1);
}

namespace {

// Every object a screen reader can reach below `iface`, the items of a tree
// included, each with the path of names that leads to it.
void CollectAccessible(QAccessibleInterface* iface, const QString& path,
                       QList<QPair<QString, QAccessibleInterface*>>& out)
{
    out.append({path, iface});
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface* child = iface->child(i);
        QVERIFY2(child, qPrintable(path));
        CollectAccessible(child, path + QLatin1Char('/') + child->text(QAccessible::Name), out);
    }
}

}  // namespace

// What a screen reader finds in the main window: every control and item
// shown named, no object of a role it does not know (the size grip's), a tree's
// hidden header only under its tree's name, and check boxes that say they
// can be checked, checked or not.
void tst_MainDialog::accessibleTree()
{
    QAccessible::setActive(true);
    const auto inactive = qScopeGuard([] { QAccessible::setActive(false); });
    QVERIFY(m_drives->makeDir('d', QStringLiteral("Pictures")));
    QList<QPair<QString, QAccessibleInterface*>> all;
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(m_dlg.get());
    QVERIFY(window);
    CollectAccessible(window, window->text(QAccessible::Name), all);

    QSet<QObject*> controls;
    int items = 0;
    int unchecked = 0;
    for (const auto& [path, iface] : std::as_const(all)) {
        const QAccessible::Role role = iface->role();
        // A hidden control (the verdict before the first copy) is not read.
        QVERIFY2(iface->state().invisible || !iface->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(path));
        QVERIFY2(role != QAccessible::NoRole && role != QAccessible::Grip && role != QAccessible::Client,
                 qPrintable(QStringLiteral("%1: role %2").arg(path).arg(int(role))));
        if (role == QAccessible::ColumnHeader || role == QAccessible::RowHeader) {
            QVERIFY2(iface->state().invisible, qPrintable(path));
            QCOMPARE(iface->text(QAccessible::Name), iface->parent()->text(QAccessible::Name));
        }
        if (role == QAccessible::TreeItem) {
            ++items;
            QVERIFY2(iface->state().checkable, qPrintable(path));
            if (!iface->state().checked)
                ++unchecked;
        }
        if (iface->object())
            controls.insert(iface->object());
    }
    for (int id : kControls)
        QVERIFY2(controls.contains(m_dlg->GetDlgItem(id)), qPrintable(QString::number(id)));
    QVERIFY(items >= 4);
    QVERIFY(unchecked >= 2);

    // The progress bar: named, read only, a value a screen reader reads and
    // cannot set.
    ProgressWindow progress(m_dlg.get());
    QProgressBar* bar = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !bar)
            bar = top->findChild<QProgressBar*>();
    QVERIFY(bar);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(iface);
    QCOMPARE(iface->role(), QAccessible::ProgressBar);
    QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("Progress of the copy"));
    QVERIFY(iface->state().readOnly);
    bar->setRange(0, 1000);
    bar->setValue(420);
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue().toInt(), 420);
    QCOMPARE(value->minimumValue().toInt(), 0);
    QCOMPARE(value->maximumValue().toInt(), 1000);
    // Assistive bridges offer Increase and Decrease on any value, which
    // step it by this: nothing.
    QCOMPARE(value->minimumStepSize().toInt(), 0);
    value->setCurrentValue(900);
    QCOMPARE(bar->value(), 420);
    const QStringList actions = iface->actionInterface() ? iface->actionInterface()->actionNames() : QStringList();
    QVERIFY2(!actions.contains(QAccessibleActionInterface::increaseAction())
                 && !actions.contains(QAccessibleActionInterface::decreaseAction()),
             qPrintable(actions.join(QLatin1Char(','))));
}

void tst_MainDialog::copyButtonFollowsThePalette_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("dark");
    QTest::newRow("Fusion") << "Fusion" << false;
    QTest::newRow("Fusion, dark palette") << "Fusion" << true;
    QTest::newRow("Adwaita") << "Adwaita" << false;
    QTest::newRow("Adwaita-Dark") << "Adwaita-Dark" << true;
}

// The Copy button light on a light style and dark on a dark one, its arrow
// green and its word in the palette's text colour on both; the window on each
// saved to the screenshots folder, to be looked at.
void tst_MainDialog::copyButtonFollowsThePalette()
{
    QFETCH(QString, style);
    QFETCH(bool, dark);
    QStyle* chosen = QStyleFactory::create(style);
    if (!chosen)
        QSKIP(qPrintable(style + QStringLiteral(" is not installed (Debian package adwaita-qt6)")));
    const QString before = QApplication::style()->name();
    const QPalette palette = QApplication::palette();
    const auto restore = qScopeGuard([&] {
        QApplication::setStyle(QStyleFactory::create(before));
        QApplication::setPalette(palette);
    });
    QApplication::setStyle(chosen);
    QPalette shown = chosen->standardPalette();
    if (dark && style == QLatin1String("Fusion")) {
        // A dark palette as desktops set one.
        shown = QPalette(QColor(0x35, 0x35, 0x35), QColor(0x2a, 0x2a, 0x2a));
        shown.setColor(QPalette::WindowText, Qt::white);
        shown.setColor(QPalette::ButtonText, Qt::white);
        shown.setColor(QPalette::Text, Qt::white);
        shown.setColor(QPalette::Base, QColor(0x2a, 0x2a, 0x2a));
    }
    QApplication::setPalette(shown);
    QCOMPARE(QApplication::palette().color(QPalette::Window).lightness() < 128, dark);

    auto* copy = static_cast<CBitmapButton*>(m_dlg->GetDlgItem(IDC_COPY));
    // The window hears of the new palette through an event.
    QTRY_COMPARE(copy->palette().color(QPalette::Button), QApplication::palette().color(QPalette::Button));
    m_dlg->GetDlgItem(IDC_SOURCE_TREE)->setFocus();
    QCOMPARE(copy->FollowsPalette(), dark);
    const QImage image = copy->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(image.size(), QSize(64, 45) * image.devicePixelRatio());
    // The face, read beside the arrow, as light or dark as the palette's
    // buttons; the arrow green; the word in the button text's colour.
    const qreal ratio = image.devicePixelRatio();
    const QColor face = image.pixelColor(QPoint(8, 14) * ratio);
    QVERIFY2((face.lightness() < 128) == dark, qPrintable(face.name()));
    int green = 0;
    int word = 0;
    const QColor text = QApplication::palette().color(QPalette::ButtonText);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.green() > c.red() + 80 && c.green() > c.blue() + 80)
                ++green;
            if (y >= 24 * ratio && qAbs(c.lightness() - text.lightness()) < 40
                && qAbs(c.lightness() - face.lightness()) > 80)
                ++word;
        }
    }
    QVERIFY2(green > 100 * ratio * ratio, qPrintable(QString::number(green)));
    QVERIFY2(word > 20 * ratio * ratio, qPrintable(QString::number(word)));

    QVERIFY(QDir().mkpath(QStringLiteral(TOLLIVANDER_SCREENSHOTS)));
    const QString name = QStringLiteral(TOLLIVANDER_SCREENSHOTS "/main-window-%1.png")
                             .arg(QString::fromLatin1(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z]+"), "-").toLower());
    QVERIFY(m_dlg->grab().save(name));
    qInfo() << "saved" << name;
}

void tst_MainDialog::verdictWithoutNotificationService_data()
{
    QTest::addColumn<bool>("fails");  // the card's second file cannot be read
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("lines");  // of the description, known in advance

    QTest::newRow("clean copy") << false << "Copy complete. The card can be erased."
                                << QStringList{"The card can be erased."};
    QTest::newRow("the card fails")
        << true << "Copy not complete. Do not erase the card."
        << QStringList{"Do not erase the card.", "1 of 2 files copied and checked.",
                       "The card could not be read at d:\\DCIM\\100CANON\\IMG_0002.JPG: it may be damaged, or not "
                       "firmly in its reader."};
}

// With no notification service, the main window says how the copy ended,
// under the trees, to the eye and to a screen reader, until the next command.
void tst_MainDialog::verdictWithoutNotificationService()
{
    QFETCH(bool, fails);
    QFETCH(QString, name);
    QFETCH(QStringList, lines);
    QVERIFY(m_drives->makeFile('d', QStringLiteral("DCIM/100CANON/IMG_0001.JPG"), QByteArray(3000, 'a')));
    QVERIFY(m_drives->makeFile('d', QStringLiteral("DCIM/100CANON/IMG_0002.JPG"), QByteArray(5000, 'b')));
    QVERIFY(m_drives->makeDir('c', QStringLiteral("Pictures")));
    CTreeCtrl* sourceTree = m_dlg->GetTree(IDC_SOURCE_TREE);
    CTreeCtrl* destTree = m_dlg->GetTree(IDC_DEST_TREE);
    ClearChecks(sourceTree);
    ClearChecks(destTree);
    QVERIFY(ListAndCheck(sourceTree, QStringLiteral("d:\\DCIM\\100CANON")));
    QVERIFY(ListAndCheck(destTree, QStringLiteral("c:\\Pictures")));
    VerdictPanel* verdict = m_dlg->GetVerdict();
    QVERIFY(verdict);
    QVERIFY(!verdict->isVisible());
    const QRect fullTree = m_dlg->GetDlgItem(IDC_SOURCE_TREE)->geometry();
    CFile::SetFaultHook([fails](CFile::Step step, const QString& path) {
        return fails && step == CFile::Step::read && path.endsWith(QLatin1String("IMG_0002.JPG")) ? EIO : 0;
    });

    m_dlg->SendCommand(IDC_COPY);
    CFile::SetFaultHook({});

    QVERIFY(verdict->isVisible());
    QCOMPARE(AccessibleText(verdict, QAccessible::Name), name);
    const QString description = AccessibleText(verdict, QAccessible::Description);
    const QStringList described = description.split(QLatin1Char('\n'));
    QCOMPARE(described.first(), lines.first());  // the answer first
    for (const QString& line : lines)
        QVERIFY2(described.contains(line), qPrintable(description));
    QCOMPARE(description, verdict->Text());
    if (!fails) {
        QVERIFY2(QRegularExpression(QStringLiteral("^2 files \\(8\\.0 kB\\) copied to c:\\\\Pictures and checked "
                                                   "in \\d+ seconds?: every file is on 1 disk\\.$"))
                     .match(described.at(1))
                     .hasMatch(),
                 qPrintable(description));
        QVERIFY2(description.contains(QStringLiteral("Record of the checked copies: ") + m_config->statePath()),
                 qPrintable(description));
    }
    // Under both trees, which make room for it, clear of every other control.
    const QRect panel = verdict->geometry();
    for (int id : {IDC_SOURCE_TREE, IDC_DEST_TREE}) {
        const QRect tree = m_dlg->GetDlgItem(id)->geometry();
        QVERIFY(tree.bottom() < panel.top());
        QVERIFY(tree.left() >= panel.left() && tree.right() <= panel.right());
    }
    QVERIFY(m_dlg->GetDlgItem(IDC_SOURCE_TREE)->height() < fullTree.height());
    QVERIFY(m_dlg->rect().contains(panel));
    VerifyNoOverlap(*m_dlg);
    for (int id : kControls)
        QVERIFY2(!m_dlg->GetDlgItem(id)->geometry().intersects(panel), qPrintable(QString::number(id)));
    // The whole text is shown: the labels have the height their lines need.
    for (QLabel* label : verdict->findChildren<QLabel*>()) {
        if (!label->text().isEmpty())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(label->text()));
    }

    // The next command starts without it, and the trees take their room back.
    ClearChecks(destTree);
    m_dlg->SendCommand(IDC_COPY);
    QVERIFY(!verdict->isVisible());
    QCOMPARE(AccessibleText(verdict, QAccessible::Description), QString());
    QCOMPARE(m_dlg->GetDlgItem(IDC_SOURCE_TREE)->geometry(), fullTree);
}

// A file deleted and a folder made in the file manager while the window is
// open: both trees show it soon after, the check marks where they were.
void tst_MainDialog::treesFollowTheDisk()
{
    for (const char* file : {"Pictures/old.jpg", "Pictures/keep.jpg", "Pictures/Trip/day1.jpg"})
        QVERIFY(m_drives->makeFile('d', QString::fromUtf8(file), file));
    CTreeCtrl* source = m_dlg->GetTree(IDC_SOURCE_TREE);
    CTreeCtrl* dest = m_dlg->GetTree(IDC_DEST_TREE);
    const HTREEITEM pictures = ListAndCheck(dest, QStringLiteral("d:\\Pictures"));
    QVERIFY(pictures);
    RefreshFolder(dest, pictures, false);
    const HTREEITEM trip = ListAndCheck(source, QStringLiteral("d:\\Pictures\\Trip"));
    QVERIFY(trip);
    RefreshFolder(source, FindItemByPath(source, QStringLiteral("d:\\Pictures")), false);
    source->SetCheck(FindItemByPath(source, QStringLiteral("d:\\Pictures\\keep.jpg")));
    const QStringList sourceChecked = TreeProbe::CheckedPaths(source);
    const QStringList destChecked = TreeProbe::CheckedPaths(dest);
    QVERIFY(destChecked.contains(QStringLiteral("d:\\Pictures")));
    QTRY_VERIFY(m_dlg->GetDiskFollower()->Watched().contains(QStringLiteral("d:\\Pictures")));

    QVERIFY(QFile::remove(m_drives->native('d', QStringLiteral("Pictures/old.jpg"))));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("Pictures/Wedding")));

    QStringList onDisk;
    for (const DriveFixture::Entry& entry : m_drives->entries(QStringLiteral("d:\\Pictures")))
        onDisk << entry.name;
    QVERIFY(onDisk.contains(QStringLiteral("Wedding")) && !onDisk.contains(QStringLiteral("old.jpg")));
    for (CTreeCtrl* tree : {source, dest}) {
        const HTREEITEM folder = FindItemByPath(tree, QStringLiteral("d:\\Pictures"));
        QTRY_COMPARE(TreeProbe::Texts(tree, TreeProbe::Children(tree, folder)), onDisk);
    }
    QCOMPARE(TreeProbe::CheckedPaths(dest), destChecked);
    QCOMPARE(TreeProbe::CheckedPaths(source), sourceChecked);
    QCOMPARE(dest->GetSelectedItem(), pictures);
}

QTEST_MAIN(tst_MainDialog)
#include "tst_maindialog.moc"
