// The main window: its controls as the template lays them out, the keyboard,
// the About box and the dispatcher's error box.

#include "TestSupport.h"
#include "app/CMainDialog.h"
#include "framework/Resource.h"
#include "filesystem/FileSystem.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QtTest>

class tst_MainDialog : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void layout();
    void keyboard();
    void enterNeverCloses();
    void escapeCloses();
    void aboutBox_data();
    void aboutBox();
    void systemMenu();
    void fileErrorsEndInTheErrorBox();

private:
    std::unique_ptr<ConfigFixture> m_config;
    std::unique_ptr<DriveFixture> m_drives;
    std::unique_ptr<MessageBoxRecorder> m_boxes;
    std::unique_ptr<CMainDialog> m_dlg;
};

void tst_MainDialog::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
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
}

// Checked by how the controls stand to each other and to the window, not by
// the figures the layout is computed from.
void tst_MainDialog::layout()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Tollivander"));
    QCOMPARE(m_dlg->minimumSize(), m_dlg->maximumSize());
    QVERIFY(!(m_dlg->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));

    const QList<int> ids{IDC_COPY, IDCANCEL, IDC_DEST_TREE, IDC_SOURCE_TREE, IDC_ABOUT, IDC_RESET};
    QHash<int, QRect> rect;
    for (int id : ids) {
        QWidget* control = m_dlg->GetDlgItem(id);
        QVERIFY2(control && control->isVisible(), qPrintable(QString::number(id)));
        rect.insert(id, control->geometry());
        QVERIFY2(m_dlg->rect().contains(rect[id]), qPrintable(QString::number(id)));
        if (auto* button = qobject_cast<QPushButton*>(control)) {
            QVERIFY(!button->isDefault());
            QVERIFY(!button->autoDefault());
        }
    }
    for (int a : ids) {
        for (int b : ids)
            QVERIFY2(a == b || !rect[a].intersects(rect[b]), qPrintable(QStringLiteral("%1 %2").arg(a).arg(b)));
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
    QVERIFY(source.height() > m_dlg->height() * 9 / 10);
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

void tst_MainDialog::keyboard()
{
    // The Copy button has the focus, and Tab walks the template's order.
    QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_COPY));
    QList<int> order;
    for (int i = 0; i < 6; ++i) {
        for (int id : {IDC_COPY, IDCANCEL, IDC_DEST_TREE, IDC_SOURCE_TREE, IDC_ABOUT, IDC_RESET})
            if (m_dlg->GetDlgItem(id) == QApplication::focusWidget())
                order << id;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QCOMPARE(order, (QList<int>{IDC_COPY, IDCANCEL, IDC_DEST_TREE, IDC_SOURCE_TREE, IDC_ABOUT, IDC_RESET}));
    QCOMPARE(QApplication::focusWidget(), m_dlg->GetDlgItem(IDC_COPY));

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
    QVERIFY(seen.contains(QStringLiteral("|Tollivander Version 1.0")));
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

QTEST_MAIN(tst_MainDialog)
#include "tst_maindialog.moc"
