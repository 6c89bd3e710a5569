// The program in the user's language: the real main window, its menus, its
// real message boxes with their buttons, the About box, the progress window
// and the command line. tests/CMakeLists.txt runs it in each language: as
// tst_translations_de under LANG=de_DE.UTF-8, where everything is German, as
// tst_translations_fr and _es in French and Spanish, and as tst_translations
// under LANG=C, where everything is English.

#include "TestSupport.h"
#include "app/CAboutDialog.h"
#include "app/CMainDialog.h"
#include "app/CommandLine.h"
#include "app/Translations.h"
#include "copy/ProgressWindow.h"
#include "framework/Resource.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QtTest>

#include <deque>
#include <memory>

namespace {

// What this test looks for, with its translation in each language.
using Texts = QHash<QString, QString>;
// Keyed first by the two-letter language, then by the English text exactly as the tests pass it to
// T(), ampersands and %1 included. A text new to a test needs an entry under all three languages,
// or T() fails the runs that lack it. English has no table, since there the key itself is the
// expected text.
const QHash<QString, Texts> kTranslated{
    {"de",
     {
         {"&Cancel", "&Abbrechen"},
         {"&About", "Ü&ber"},
         {"&Reset", "&Zurücksetzen"},
         {"Copy", "Kopieren"},
         {"Copy into c: \u2014 Ctrl+click another folder to add a backup disk",
          "Kopieren nach c: \u2014 Strg+Klick auf einen weiteren Ordner fügt einen Sicherungsdatenträger hinzu"},
         {"Source folders", "Quellordner"},
         {"Destination folders", "Zielordner"},
         {"&Close", "&Schließen"},
         {"&About Tollivander...", "Ü&ber Tollivander..."},
         {"About Tollivander", "Über Tollivander"},
         {"Tollivander Version %1", "Tollivander Version %1"},
         {"License: GNU GPL version 3 or later", "Lizenz: GNU GPL Version 3 oder neuer"},
         {"Copying Files", "Dateien werden kopiert"},
         {"Copying files ...", "Dateien werden kopiert ..."},
         {"&Delete", "&Löschen"},
         {"&New Folder", "&Neuer Ordner"},
         {"&Rename", "&Umbenennen"},
         {"The empty folder d:\\work\\target will be deleted.", "Der leere Ordner d:\\work\\target wird gelöscht."},
         {"d:\\work\\target is not empty: only empty folders can be deleted.",
          "d:\\work\\target ist nicht leer: Nur leere Ordner können gelöscht werden."},
         {"photo.jpg will be deleted for good; it does not go to the trash.",
          "photo.jpg wird endgültig gelöscht und nicht in den Papierkorb verschoben."},
         // Qt's own.
         {"Yes", "Ja"},
         {"No", "Nein"},
         {"OK", "OK"},
         {"Options:", "Optionen:"},
         {"Unknown option 'bogus'.", "Unbekannte Option 'bogus'."},
         // The command line's.
         {"Usage: tollivander [options] [card...]", "Aufruf: tollivander [Optionen] [Karte...]"},
         {"Shows this help and exits.", "Zeigt diese Hilfe und beendet das Programm."},
         {"There is NO WARRANTY, to the extent permitted by law.", "Es gibt KEINE GARANTIE, soweit gesetzlich zulässig."},
     }},
    {"fr",
     {
         {"&Cancel", "&Annuler"},
         {"&About", "À &propos"},
         {"&Reset", "&Réinitialiser"},
         {"Copy", "Copier"},
         {"Copy into c: \u2014 Ctrl+click another folder to add a backup disk",
          "Copier dans c: \u2014 Ctrl+clic sur un autre dossier pour ajouter un disque de sauvegarde"},
         {"Source folders", "Dossiers source"},
         {"Destination folders", "Dossiers de destination"},
         {"&Close", "&Fermer"},
         {"&About Tollivander...", "À &propos de Tollivander..."},
         {"About Tollivander", "À propos de Tollivander"},
         {"Tollivander Version %1", "Tollivander version %1"},
         {"License: GNU GPL version 3 or later", "Licence@: GNU GPL version 3 ou ultérieure"},
         {"Copying Files", "Copie des fichiers"},
         {"Copying files ...", "Copie des fichiers ..."},
         {"&Delete", "&Supprimer"},
         {"&New Folder", "&Nouveau dossier"},
         {"&Rename", "&Renommer"},
         {"The empty folder d:\\work\\target will be deleted.", "Le dossier vide d:\\work\\target sera supprimé."},
         {"d:\\work\\target is not empty: only empty folders can be deleted.",
          "d:\\work\\target n’est pas vide@: seuls les dossiers vides peuvent être supprimés."},
         {"photo.jpg will be deleted for good; it does not go to the trash.",
          "photo.jpg sera supprimé définitivement ; il ne va pas dans la corbeille."},
         {"Yes", "Oui"},
         {"No", "Non"},
         {"OK", "OK"},
         {"Options:", "Options :"},
         {"Unknown option 'bogus'.", "Option inconnue \"bogus\"."},
         {"Usage: tollivander [options] [card...]", "Utilisation@: tollivander [options] [carte...]"},
         {"Shows this help and exits.", "Affiche cette aide et quitte."},
         {"There is NO WARRANTY, to the extent permitted by law.",
          "Il n’y a AUCUNE GARANTIE, dans la mesure permise par la loi."},
     }},
    {"es",
     {
         {"&Cancel", "&Cancelar"},
         {"&About", "&Acerca de"},
         {"&Reset", "&Restablecer"},
         {"Copy", "Copiar"},
         {"Copy into c: \u2014 Ctrl+click another folder to add a backup disk",
          "Copiar en c: \u2014 Ctrl+clic en otra carpeta para añadir un disco de copia de seguridad"},
         {"Source folders", "Carpetas de origen"},
         {"Destination folders", "Carpetas de destino"},
         {"&Close", "&Cerrar"},
         {"&About Tollivander...", "&Acerca de Tollivander..."},
         {"About Tollivander", "Acerca de Tollivander"},
         {"Tollivander Version %1", "Tollivander versión %1"},
         {"License: GNU GPL version 3 or later", "Licencia: GNU GPL versión 3 o posterior"},
         {"Copying Files", "Copiando archivos"},
         {"Copying files ...", "Copiando archivos ..."},
         {"&Delete", "&Eliminar"},
         {"&New Folder", "&Nueva carpeta"},
         {"&Rename", "&Cambiar nombre"},
         {"The empty folder d:\\work\\target will be deleted.", "Se eliminará la carpeta vacía d:\\work\\target."},
         {"d:\\work\\target is not empty: only empty folders can be deleted.",
          "d:\\work\\target no está vacía: solo se pueden eliminar carpetas vacías."},
         {"photo.jpg will be deleted for good; it does not go to the trash.",
          "photo.jpg se eliminará definitivamente; no irá a la papelera."},
         {"Yes", "Sí"},
         {"No", "No"},
         {"OK", "Aceptar"},
         {"Options:", "Opciones:"},
         {"Unknown option 'bogus'.", "Opción desconocida «bogus»."},
         {"Usage: tollivander [options] [card...]", "Uso: tollivander [opciones] [tarjeta...]"},
         {"Shows this help and exits.", "Muestra esta ayuda y sale."},
         {"There is NO WARRANTY, to the extent permitted by law.", "NO hay NINGUNA GARANTÍA, en la medida en que lo permita la ley."},
     }},
};

// Set once by initTestCase() from LANG, before a test calls T(). It has to match a key of
// kTranslated or be empty.
QString g_language;  // empty for English

// A text as the program is to show it in the language of this run. In the
// table, @ stands for the no-break space that French puts before a colon.
QString T(const char* english)
{
    const QString text = QString::fromUtf8(english);
    if (g_language.isEmpty())
        return text;
    // value() returns a temporary, which this const reference keeps alive until the function ends.
    // A language without a table would give an empty one here, not a new entry.
    const Texts& texts = kTranslated.value(g_language);
    // On failure QVERIFY2 does a bare return, which does not compile in a function that returns a
    // QString, so it sits in a lambda of its own. The failure is recorded against the running
    // test, but T() carries on and returns an empty string.
    [&] { QVERIFY2(texts.contains(text), english); }();
    // The replacement works on the copy that value() returns, so the table keeps its @. It is done
    // in every language, so no translation can contain a real @. "Licence@: GNU" comes out with
    // U+00A0 between the word and the colon.
    return texts.value(text).replace(QLatin1Char('@'), QChar(0x00a0));
}

// Takes its argument by value because remove() changes the string in place. Every ampersand goes,
// so "&Ja" becomes "Ja", which is how the table lists the button texts.
QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// One real message box as it was shown.
struct ShownBox {
    // Plain copies of the texts, so that a test can compare them after the box has closed.
    QString title;
    QString text;
    // In the fixed order in which BoxAnswerer::Poll() asks for them, whatever their order on the
    // screen, so tests can compare whole lists.
    QStringList buttons;  // Yes, No, OK: those it has
    // Without its mnemonic; empty when the box names no default button.
    QString defaultButton{};
};

// Reads every real message box once it is up and presses the next queued
// button in it.
class BoxAnswerer : public QObject {
public:
    // Must be constructed before the key press that brings up a box: the box blocks the test in
    // its own event loop, and only a timer already running can answer it from there. With this as
    // the timer's context, no Poll() comes after the object is gone.
    BoxAnswerer(std::initializer_list<QMessageBox::StandardButton> answers) : m_answers(answers)
    {
        QTimer::singleShot(0, this, [this] { Poll(); });
    }

    const QList<ShownBox>& shown() const { return m_shown; }

private:
    void Poll()
    {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // One box can be up for several polls, so m_last makes sure it is recorded and answered
        // once. The search goes through the active modal widget, so a modal window that is not a
        // message box is passed over.
        if (box && box->isVisible() && box != m_last) {
            m_last = box;
            ShownBox shown{box->windowTitle(), box->text(), {},
                           box->defaultButton() ? WithoutMnemonic(box->defaultButton()->text()) : QString()};
            // button() returns null for a standard button the box does not have, so the list shows
            // exactly which of the three are there.
            for (auto which : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok}) {
                if (QAbstractButton* button = box->button(which))
                    shown.buttons << WithoutMnemonic(button->text());
            }
            m_shown << shown;
            // Answers are used up in the order given; once they run out, OK is pressed. The answer
            // must be a button the box has, because a box is tried only once: with no such button,
            // nothing is clicked.
            const QMessageBox::StandardButton answer = m_answers.empty() ? QMessageBox::Ok : m_answers.front();
            if (!m_answers.empty())
                m_answers.pop_front();
            if (QAbstractButton* button = box->button(answer))
                button->click();
        }
        // Armed again whether or not a box was found, so one object serves several boxes in a row,
        // as deleteKeyBoxes() needs.
        QTimer::singleShot(0, this, [this] { Poll(); });
    }

    std::deque<QMessageBox::StandardButton> m_answers;
    QList<ShownBox> m_shown;
    // A QPointer turns null when its box is destroyed, so a later box that happens to get the same
    // address still counts as a new one.
    QPointer<QMessageBox> m_last;
};

// Opens the item menu once it is up, keeps its entries and presses the
// mnemonic of the first.
class MenuAnswer : public QObject {
public:
    // Like BoxAnswerer, it must exist before the key that opens the menu, as the poll has to run
    // inside the menu's own event loop.
    MenuAnswer() { QTimer::singleShot(0, this, [this] { Poll(); }); }

    const QStringList& texts() const { return m_texts; }

private:
    void Poll()
    {
        // The cast gives null both when no popup is open and when the popup is not a menu; either
        // way the poll waits for the next turn.
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) {
            QTimer::singleShot(0, this, [this] { Poll(); });
            return;
        }
        // The entries are read before the key is sent, because the key closes the menu. After that
        // no timer is armed, so one object answers one menu.
        for (const QAction* action : menu->actions())
            m_texts << action->text();
        const QString first = m_texts.value(0);
        // The mnemonic is the character after the ampersand: in "&Löschen" the ampersand is at 0,
        // so this takes the L at 1. Upper case is needed because the Qt::Key values of the letters
        // A to Z are their upper-case character codes.
        const QChar mnemonic = first.at(first.indexOf(QLatin1Char('&')) + 1).toUpper();
        QTest::keyClick(menu, Qt::Key(mnemonic.unicode()));
    }

    QStringList m_texts;
};

}  // namespace

// Qt Test runs the private slots that are not fixtures as tests, with init() before and cleanup()
// after each, so every test gets a new window and new drives. The language is chosen once for the
// whole run.
class tst_Translations : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void windowTexts();
    void deleteKeyBoxes();
    void itemMenu();
    void commandLine();

private:
    // d:\work\target, listed in the destination tree and selected.
    CTreeCtrl* SelectTarget();

    // Declared in the order in which init() builds them, so the implicit destruction also takes
    // the window first.
    std::unique_ptr<ConfigFixture> m_config;
    std::unique_ptr<DriveFixture> m_drives;
    std::unique_ptr<CMainDialog> m_dlg;
};

void tst_Translations::initTestCase()
{
    const QByteArray lang = qgetenv("LANG");
    // "de_DE.UTF-8" gives "de", the key of the German table. The C locale would give "C", which is
    // cleared below to mean English. Any other language, such as "en", has no table, and the skip
    // here leaves out all the tests.
    g_language = QString::fromLatin1(lang.left(2));
    if (lang == "C" || lang == "C.UTF-8")
        g_language.clear();
    else if (!kTranslated.contains(g_language))
        QSKIP("Runs under LANG=de_DE.UTF-8, fr_FR.UTF-8, es_ES.UTF-8 or C (ctest sets them)");
    QCoreApplication::setApplicationName(QStringLiteral("Tollivander"));
    // Sends the QStandardPaths locations to test directories, so the run stays away from the
    // user's own settings. It comes before the first window is created.
    QStandardPaths::setTestModeEnabled(true);
    // As the program does at start.
    QCOMPARE(InstallTranslations(), g_language);
}

void tst_Translations::init()
{
    // The window comes last, so that it starts with the test's configuration and drives already in
    // place.
    m_config = std::make_unique<ConfigFixture>();
    m_drives = std::make_unique<DriveFixture>(std::initializer_list<char>{'c', 'd'});
    QVERIFY2(m_drives->isValid(), qPrintable(m_drives->errorString()));
    QVERIFY(m_drives->makeDir('d', QStringLiteral("work/target")));
    m_dlg = std::make_unique<CMainDialog>();
    QVERIFY(m_dlg->Create());
    // The tests move the focus and send keys, which needs an active window.
    QVERIFY(QTest::qWaitForWindowActive(m_dlg.get()));
}

void tst_Translations::cleanup()
{
    // The reverse of init(): the window goes while the drives and configuration it was created
    // over still exist.
    m_dlg.reset();
    m_drives.reset();
    m_config.reset();
}

CTreeCtrl* tst_Translations::SelectTarget()
{
    CTreeCtrl* tree = m_dlg->GetTree(IDC_DEST_TREE);
    // The path is built down to d:\work, then that folder is refreshed so that target gets an item
    // to find. If it has none, the result is null, which the callers check before sending keys.
    const HTREEITEM work = BuildPathTree(tree, QStringLiteral("d:\\work"));
    RefreshFolder(tree, work, false);
    const HTREEITEM target = FindItemByPath(tree, QStringLiteral("d:\\work\\target"));
    if (target)
        tree->SelectItem(target);
    tree->setFocus();
    return target ? tree : nullptr;
}

void tst_Translations::windowTexts()
{
    QCOMPARE(m_dlg->windowTitle(), QStringLiteral("Tollivander"));
    QCOMPARE(qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDCANCEL))->text(), T("&Cancel"));
    QCOMPARE(qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_ABOUT))->text(), T("&About"));
    QCOMPARE(qobject_cast<QPushButton*>(m_dlg->GetDlgItem(IDC_RESET))->text(), T("&Reset"));
    // The Copy button's bitmaps spell the word in English; in another
    // language the button writes its own over it.
    QWidget* copy = m_dlg->GetDlgItem(IDC_COPY);
    // The button is compared pixel by pixel with a plain bitmap below, so the focus is first moved
    // to another button.
    m_dlg->GetDlgItem(IDCANCEL)->setFocus();
    // Images of different formats do not compare equal in QImage, so both sides are converted to
    // the same one.
    const QImage normal = QImage(QStringLiteral(":/bitmaps/RIGHTARROWU.png")).convertToFormat(QImage::Format_RGB32);
    // Checks both ways: in English the button must look exactly like the bitmap, and in the other
    // languages it must differ from it.
    QCOMPARE(copy->grab().toImage().convertToFormat(QImage::Format_RGB32) == normal, g_language.isEmpty());
    QCOMPARE(copy->accessibleName(), T("Copy"));
    // Where a Copy goes, under the destination tree and on the button.
    const QString hint = T("Copy into c: \u2014 Ctrl+click another folder to add a backup disk");
    // Runs the event loop until the label shows the hint or the time is up. The tool tip after it
    // is compared at once, so it relies on this wait.
    QTRY_COMPARE(qobject_cast<QLabel*>(m_dlg->GetDlgItem(IDC_DEST_HINT))->text(), hint);
    QCOMPARE(copy->toolTip(), hint);
    QCOMPARE(m_dlg->GetDlgItem(IDC_SOURCE_TREE)->accessibleName(), T("Source folders"));
    QCOMPARE(m_dlg->GetDlgItem(IDC_DEST_TREE)->accessibleName(), T("Destination folders"));

    QStringList menu;
    // A separator is noted as "-", so the comparison also fixes where it stands between the two
    // entries.
    for (QAction* action : m_dlg->GetSystemMenu(false)->actions())
        menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
    QCOMPARE(menu, (QStringList{T("&Close"), "-", T("&About Tollivander...")}));

    // The dialog is only constructed, not shown; its title and labels are read from the object
    // itself.
    CAboutDialog about(m_dlg.get());
    QCOMPARE(about.windowTitle(), T("About Tollivander"));
    QStringList labels;
    for (auto* label : about.findChildren<QLabel*>())
        labels << label->text();
    // The text is looked up with its %1 still in place, as the table has it, and the version is
    // filled in afterwards.
    QVERIFY2(labels.contains(T("Tollivander Version %1").arg(QStringLiteral(TOLLIVANDER_VERSION))),
             qPrintable(labels.join('|')));
    QVERIFY2(labels.contains(T("License: GNU GPL version 3 or later")), qPrintable(labels.join('|')));

    ProgressWindow progress(m_dlg.get());
    // The dialog is reached as the application's active modal widget. The check that it is not the
    // main window keeps that window from being read in its place.
    auto* progressDialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    QVERIFY(progressDialog && progressDialog != m_dlg.get());
    QCOMPARE(progressDialog->windowTitle(), T("Copying Files"));
    labels.clear();
    for (auto* label : progressDialog->findChildren<QLabel*>())
        labels << label->text();
    QVERIFY2(labels.contains(T("Copying files ...")), qPrintable(labels.join('|')));
}

// The Delete key on a folder that is not empty says why it stays, and on a
// file asks with No as the default: real boxes, in the program's language,
// their buttons too.
void tst_Translations::deleteKeyBoxes()
{
    // Made before the tree is filled, so that the first Delete meets a folder with something in
    // it.
    QVERIFY(m_drives->makeFile('d', QStringLiteral("work/target/photo.jpg"), "photo"));
    CTreeCtrl* tree = SelectTarget();
    QVERIFY(tree);
    // One answer for each box in the order they come: OK for the refusal, then No for the question
    // about the file.
    BoxAnswerer boxes{QMessageBox::Ok, QMessageBox::No};
    QTest::keyClick(tree, Qt::Key_Delete);
    // SelectTarget() listed only d:\work, so target itself is refreshed here to give photo.jpg an
    // item that can be selected.
    RefreshFolder(tree, FindItemByPath(tree, QStringLiteral("d:\\work\\target")), false);
    tree->SelectItem(FindItemByPath(tree, QStringLiteral("d:\\work\\target\\photo.jpg")));
    QTest::keyClick(tree, Qt::Key_Delete);

    QCOMPARE(boxes.shown().size(), 2);
    const ShownBox full = boxes.shown().at(0);
    QCOMPARE(full.title, QStringLiteral("Tollivander"));
    QCOMPARE(full.text, T("d:\\work\\target is not empty: only empty folders can be deleted."));
    // OK alone: the box only informs and offers no way to go ahead.
    QCOMPARE(full.buttons, QStringList{T("OK")});
    const ShownBox question = boxes.shown().at(1);
    QCOMPARE(question.title, QStringLiteral("Tollivander"));
    QCOMPARE(question.text, T("photo.jpg will be deleted for good; it does not go to the trash."));
    QCOMPARE(question.buttons, (QStringList{T("Yes"), T("No")}));
    QCOMPARE(question.defaultButton, T("No"));
    // Shows that No was obeyed, and not just that the question was asked.
    QVERIFY(m_drives->exists('d', QStringLiteral("work/target/photo.jpg")));
}

// The item menu in the program's language, its mnemonics working, and its
// Delete asking in that language; No leaves the folder.
void tst_Translations::itemMenu()
{
    CTreeCtrl* tree = SelectTarget();
    QVERIFY(tree);
    // Both helpers are waiting before the menu key: MenuAnswer presses the mnemonic of Delete, the
    // first entry, and BoxAnswerer then says No to the question that follows.
    BoxAnswerer boxes{QMessageBox::No};
    MenuAnswer menu;
    QTest::keyClick(tree, Qt::Key_Menu);
    QCOMPARE(menu.texts(), (QStringList{T("&Delete"), T("&New Folder"), T("&Rename")}));
    // The command was posted as the menu closed.
    QCoreApplication::sendPostedEvents(m_dlg.get(), QEvent::MetaCall);

    QCOMPARE(boxes.shown().size(), 1);
    QCOMPARE(boxes.shown().at(0).text, T("The empty folder d:\\work\\target will be deleted."));
    QCOMPARE(boxes.shown().at(0).buttons, (QStringList{T("Yes"), T("No")}));
    QCOMPARE(boxes.shown().at(0).defaultButton, T("No"));
    QVERIFY(m_drives->exists('d', QStringLiteral("work/target")));
}

// Nothing is started or printed here: ParseCommandLine() hands back its output, errors and exit
// status, and the first argument in each list is the program's name.
void tst_Translations::commandLine()
{
    const CommandLine help = ParseCommandLine({QStringLiteral("/usr/bin/tollivander"), QStringLiteral("--help")});
    QCOMPARE(help.output.section(QLatin1Char('\n'), 0, 0), T("Usage: tollivander [options] [card...]"));
    // The line breaks on both sides make sure that the heading stands on a line of its own and is
    // not part of a longer one.
    QVERIFY2(help.output.contains(QLatin1Char('\n') + T("Options:") + QLatin1Char('\n')), qPrintable(help.output));
    QVERIFY2(help.output.contains(T("Shows this help and exits.")), qPrintable(help.output));

    const CommandLine version = ParseCommandLine({QStringLiteral("tollivander"), QStringLiteral("--version")});
    // endsWith() with the line break fixes this sentence as the last line of the version text.
    QVERIFY2(version.output.endsWith(T("There is NO WARRANTY, to the extent permitted by law.") + QLatin1Char('\n')),
             qPrintable(version.output));

    const CommandLine bogus = ParseCommandLine({QStringLiteral("tollivander"), QStringLiteral("--bogus")});
    QCOMPARE(bogus.exitStatus, 2);
    // Only the beginning is fixed, with the program's name in front of Qt's translated message;
    // more lines may follow.
    QVERIFY2(bogus.errors.startsWith(QStringLiteral("tollivander: ") + T("Unknown option 'bogus'.") + QLatin1Char('\n')),
             qPrintable(bogus.errors));
}

// Creates the application object before initTestCase() runs, which the translations and windows
// need. The moc file is included below because the Q_OBJECT class is defined in this source file
// and not in a header.
QTEST_MAIN(tst_Translations)
#include "tst_translations.moc"
