/*
 * Runs the main window: it builds the controls from a dialog template, opens the window on the
 * pointer's screen and routes what the user does to the code that does the work. A control's
 * signal becomes a Send call, which looks up the message table and runs the entry's handler inside
 * RunHandler, where exceptions turn into message boxes. The constructor creates the controls and
 * the system menu; Create later fills them through OnInitDialog, places the window and shows it.
 * Handlers share the last right-clicked tree, the copying flag and the handler depth, and work
 * that must wait for them is queued to the event loop.
 */
#include "app/CMainDialog.h"

#include "app/CAboutDialog.h"
#include "app/DiskFollower.h"
#include "app/RememberedDestination.h"
#include "app/MainWindowAccessible.h"
#include "copy/CopyCommand.h"
#include "copy/VerdictPanel.h"
#include "filemgmt/ItemMenu.h"
#include "filemgmt/NewFolderRename.h"
#include "filesystem/FileSystem.h"
#include "filesystem/MountWatcher.h"
#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/Resource.h"
#include "framework/Resources.h"
#include "trees/TreeNotifications.h"

#include <QCheckBox>
#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QScreen>
#include <QStyle>
#include <QWindow>

// The message table: every message, command and notification that the main
// window handles, in one place and in order. Controls only ever reach their
// handlers through it (SendCommand, SendNotify, SendSysCommand, SendKeyDown).
#define ON_MESSAGE_HANDLER(msg, field, fn) [] { MessageEntry e; e.message = msg; e.field = &CMainDialog::fn; return e; }()
// The lambda is called on the spot and sets just one of the handler pointers, the one named by
// field. That must be the pointer the matching Send function calls: SendNotify reads onNotify, so
// a WM_NOTIFY entry that filled onCommand would leave it with no handler to call.
#define ON_CONTROL_HANDLER(msg, ctrl, notifyCode, field, fn) \
    [] { MessageEntry e; e.message = msg; e.id = ctrl; e.code = notifyCode; e.field = &CMainDialog::fn; return e; }()
#define ON_WM_SYSCOMMAND() ON_MESSAGE_HANDLER(WM_SYSCOMMAND, onSysCommand, OnSysCommand)
// OnPaint takes no arguments, so it shares the onCommand pointer type with the command handlers.
#define ON_WM_PAINT() ON_MESSAGE_HANDLER(WM_PAINT, onCommand, OnPaint)
#define ON_WM_KEYDOWN() ON_MESSAGE_HANDLER(WM_KEYDOWN, onKeyDown, OnKeyDown)
#define ON_COMMAND(id, fn) ON_CONTROL_HANDLER(WM_COMMAND, id, 0, onCommand, fn)
#define ON_BN_CLICKED(id, fn) ON_COMMAND(id, fn)
#define ON_NOTIFY(notifyCode, id, fn) ON_CONTROL_HANDLER(WM_NOTIFY, id, notifyCode, onNotify, fn)

// Lookup compares message, id and code together and stops at the first match, so a second entry
// with the same three values would never run. One id may recur with different codes, as the trees'
// ids do.
const CMainDialog::MessageEntry CMainDialog::messageMap[] = {
    ON_WM_SYSCOMMAND(),
    ON_WM_PAINT(),
    ON_WM_KEYDOWN(),
    ON_BN_CLICKED(IDC_COPY, OnCopy),
    ON_BN_CLICKED(IDC_ABOUT, OnAbout),
    ON_BN_CLICKED(IDC_RESET, OnReset),
    ON_BN_CLICKED(IDC_DAY_FOLDERS, OnDayFolders),
    ON_NOTIFY(NM_DBLCLK, IDC_DEST_TREE, OnTreeDblClk),
    ON_NOTIFY(NM_DBLCLK, IDC_SOURCE_TREE, OnTreeDblClk),
    ON_NOTIFY(TVN_ITEMEXPANDINGW, IDC_SOURCE_TREE, OnSourceItemExpanding),
    ON_NOTIFY(TVN_ITEMEXPANDINGW, IDC_DEST_TREE, OnDestItemExpanding),
    ON_NOTIFY(NM_RCLICK, IDC_SOURCE_TREE, OnRClickSourceTree),
    ON_NOTIFY(NM_RCLICK, IDC_DEST_TREE, OnRClickDestTree),
    ON_COMMAND(ID_ITEM_NEWFOLDER, OnItemNewFolder),
    ON_COMMAND(ID_ITEM_RENAME, OnItemRename),
    ON_COMMAND(ID_ITEM_DELETE, OnItemDelete),
    ON_NOTIFY(TVN_ENDLABELEDITW, IDC_SOURCE_TREE, OnEndLabelEdit),
    ON_NOTIFY(TVN_ENDLABELEDITW, IDC_DEST_TREE, OnEndLabelEdit),
    ON_NOTIFY(TVN_ITEMCHANGINGW, IDC_DEST_TREE, OnDestItemChanging),
};

CMainDialog::CMainDialog(QWidget* parent)
    : QDialog(parent), m_hIcon()
{
    for (int size : {16, 32, 48})
        m_hIcon.addFile(ApplicationIconPath(size), QSize(size, size));
    // CustomizeWindowHint drops the default title bar hints, so the window gets just the buttons
    // listed here.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setSizeGripEnabled(true);
    InstallMainWindowAccessible();
    CreateControls();
    // Builds the menu with its Close entry. OnInitDialog adds the About entry to this same menu,
    // so a later call with true would lose it.
    GetSystemMenu(true);
    AfxSetMainWnd(this);
}

CMainDialog::~CMainDialog()
{
    // Cleared only while it still points here, so that another window registered since then keeps
    // its place.
    if (AfxGetMainWnd() == this)
        AfxSetMainWnd(nullptr);
    m_imageList.DeleteImageList();
}

void CMainDialog::CreateControls()
{
    m_controls = CreateDialogControls(this, LoadDialogTemplate(IDD_MAIN), [this](const DialogItemTemplate& item,
                                                                                  QWidget* dialog) -> QWidget* {
        // The three kinds handled here need classes or wiring of this window's own; for the rest
        // the lambda returns no widget.
        switch (item.kind) {
        case DialogItemTemplate::OwnerDrawButton: {
            m_copyButton = new CBitmapButton(dialog);
            m_copyButton->setText(QString::fromUtf8(item.text));  // names the bitmaps; never shown
            const QString copy = tr("Copy");
            m_copyButton->setAccessibleName(copy);
            m_copyButton->installEventFilter(this);  // its tooltip names the checked destinations
            // A caption equal to the word in the bitmaps leaves their pixels as they are; a
            // translated one is painted over that word.
            m_copyButton->SetCaption(copy);
            connect(m_copyButton, &QAbstractButton::clicked, this, [this, id = item.id] { SendCommand(id); });
            return m_copyButton;
        }
        case DialogItemTemplate::Tree: {
            auto* tree = new CTreeCtrl(item.id, dialog);
            tree->SetAccessibleTitle(item.id == IDC_SOURCE_TREE ? tr("Source folders") : tr("Destination folders"));
            // The user's own folders are browsed through links; the card never is.
            tree->SetFolderLinks(item.id == IDC_DEST_TREE ? FolderLinks::followed : FolderLinks::notFollowed);
            tree->SetShowsCopies(item.id == IDC_SOURCE_TREE);
            // The tree reads the answer through a pointer, so the slot has to run before the
            // signal returns. The direct call between objects of one thread does that; a queued
            // connection would write the result too late.
            connect(tree, &CTreeCtrl::notification, this,
                    [this](NMHDR* header, LRESULT* result) { *result = SendNotify(header); });
            connect(tree, &CTreeCtrl::keyDown, this, &CMainDialog::SendKeyDown);
            if (item.id == IDC_DEST_TREE)
                connect(tree, &CTreeCtrl::checksChanged, this, &CMainDialog::DestinationsChanged);
            return tree;
        }
        case DialogItemTemplate::Panel: {
            m_verdict = new VerdictPanel(dialog);
            // Laid out again at once, so that the panel's new size takes effect before control
            // returns to whoever changed it.
            connect(m_verdict, &VerdictPanel::changed, this, [this] {
                layout()->invalidate();
                layout()->activate();
            });
            return m_verdict;
        }
        default:
            return nullptr;
        }
    });
    // The copy button is a QAbstractButton but no QPushButton, so the cast skips it; it was
    // connected when it was made and would otherwise send its command twice. The check box is
    // skipped too and is connected below.
    for (auto it = m_controls.cbegin(); it != m_controls.cend(); ++it) {
        auto* button = qobject_cast<QPushButton*>(it.value());
        if (!button)
            continue;
        // Cancel goes straight to reject and has no entry in the message table.
        if (it.key() == IDCANCEL)
            connect(button, &QPushButton::clicked, this, &CMainDialog::reject);
        else
            connect(button, &QPushButton::clicked, this, [this, id = it.key()] { SendCommand(id); });
    }
    if (auto* days = qobject_cast<QCheckBox*>(GetDlgItem(IDC_DAY_FOLDERS)))
        connect(days, &QCheckBox::clicked, this, [this] { SendCommand(IDC_DAY_FOLDERS); });
    if (auto* hint = qobject_cast<QLabel*>(GetDlgItem(IDC_DEST_HINT))) {
        hint->setWordWrap(true);
        m_destHint = hint;
    }
    // Uses the copy button without a null check, so it has to come after the controls are made.
    UpdateDestinationHint();
}

void CMainDialog::DestinationsChanged()
{
    // Once for all the marks of a batch: reading them walks the whole tree.
    if (m_hintPending)
        return;
    m_hintPending = true;
    // Three marks set in a row give one update: the first queues it and the other two return
    // early. The flag is cleared before the update runs, so a change made during it queues
    // another.
    QMetaObject::invokeMethod(this, [this] {
        m_hintPending = false;
        RunHandler([this] { UpdateDestinationHint(); });
    }, Qt::QueuedConnection);
}

bool CMainDialog::DayFolders() const
{
    // Without the check box in the template the answer is false.
    const auto* days = qobject_cast<QCheckBox*>(GetDlgItem(IDC_DAY_FOLDERS));
    return days && days->isChecked();
}

void CMainDialog::OnDayFolders()
{
    StoreDayFolders(DayFolders());
}

void CMainDialog::UpdateDestinationHint()
{
    const QString hint = CopyCommand::DestinationHint(GetTree(IDC_DEST_TREE));
    if (m_destHint) {
        m_destHint->setText(hint);
        m_destHint->setToolTip(hint);  // whole, where a small window cuts the line short
    }
    m_copyButton->setToolTip(hint);
    QStringList missing;
    // A path with a remembered label is shown as "path (label)", one without as the path alone.
    for (const QString& path : std::as_const(m_notPluggedIn)) {
        const QString label = m_rememberedLabels.value(path);
        missing.append(label.isEmpty() ? NativeName::Display(path)
                                       : tr("%1 (%2)").arg(NativeName::Display(path), label));
    }
    if (m_verdict)
        m_verdict->SetNotice(CopyCommand::NotPluggedInText(missing, GetTree(IDC_DEST_TREE)));
}

QMenu* CMainDialog::GetSystemMenu(bool revert)
{
    // Reverting deletes the old menu with all its actions, so a pointer kept from an earlier call
    // is no longer valid.
    if (revert || !m_systemMenu) {
        delete m_systemMenu;
        m_systemMenu = new QMenu(this);
        m_systemMenu->addAction(tr("&Close"))->setData(SC_CLOSE);
    }
    return m_systemMenu;
}

int CMainDialog::DoModal()
{
    if (!Create())
        return -1;
    return exec();
}

bool CMainDialog::Create()
{
    if (!m_initialized) {
        // Set before OnInitDialog runs, so that a nested call cannot initialise the window twice.
        m_initialized = true;
        // Stays true if OnInitDialog throws: RunHandler reports the error, and the window still
        // opens with the focus set.
        bool focusDefault = true;
        RunHandler([&] { focusDefault = OnInitDialog(); });
        // Comes after OnInitDialog, because the hint text and the loaded bitmaps change the size
        // hint it reads.
        PlaceOnScreen();
        show();
        // Returning true gives the focus to the first control in tab order.
        if (focusDefault)
            m_copyButton->setFocus(Qt::OtherFocusReason);
    } else {
        show();
    }
    return true;
}

void CMainDialog::PlaceOnScreen()
{
    // No screen is found when the pointer lies outside all of them; the window's own screen then
    // serves.
    QScreen* screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = this->screen();
    const QRect available = screen->availableGeometry();
    // The window manager's frame is known only once the window is shown:
    // until then, room for a title bar and borders.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(10, 40, 10, 10);

    // With 1920x1040 available and the default margins, the size is capped at 1900x990. The
    // minimum size is applied last and wins on a screen too small for it.
    const QSize size = sizeHint().boundedTo(available.marginsRemoved(frame).size()).expandedTo(minimumSize());
    QRect framed(QPoint(), size.grownBy(frame));
    framed.moveCenter(available.center());
    // right() is the last pixel inside, hence the + 1. The outer qMax wins when the frame is too
    // large: 900 wide on a screen 0 to 799, the inner value is -100 and the result 0, so the left
    // edge stays visible. The top is treated alike.
    framed.moveLeft(qMax(available.left(), qMin(framed.left(), available.right() + 1 - framed.width())));
    framed.moveTop(qMax(available.top(), qMin(framed.top(), available.bottom() + 1 - framed.height())));
    resize(size);
    move(framed.topLeft());  // where the frame goes, whatever its size
}

bool CMainDialog::OnInitDialog()
{
    m_imageList.Create(QStringLiteral(":/bitmaps/tree_images.png"), 16, QColor(255, 255, 255));

    if (QMenu* systemMenu = GetSystemMenu(false)) {
        const QString about = LoadResourceString(IDS_ABOUTBOX);
        if (!about.isEmpty()) {
            systemMenu->addSeparator();
            systemMenu->addAction(about)->setData(IDM_ABOUTBOX);
        }
    }

    setWindowIcon(m_hIcon);  // both the large and the small icon
    InitTrees();
    // setChecked does not emit clicked, so restoring the setting does not store it again.
    if (auto* days = qobject_cast<QCheckBox*>(GetDlgItem(IDC_DAY_FOLDERS)))
        days->setChecked(ReadDayFolders());
    UpdateDestinationHint();
    // The first function runs the follower's updates as handlers, with the same error reporting.
    // The second answers true during a copy and while a handler is on the stack, which includes
    // the time a handler's menu or message box is open.
    m_diskFollower = new DiskFollower({GetTree(IDC_SOURCE_TREE), GetTree(IDC_DEST_TREE)},
                                      [this](const std::function<void()>& update) { RunHandler(update); },
                                      [this] { return m_copying || m_handlerDepth > 0; }, this);
    m_mountWatcher = new MountWatcher(this);
    connect(m_mountWatcher, &MountWatcher::mountsChanged, this, &CMainDialog::DrivesChanged);
    // Without a normal bitmap this changes nothing in the size, and the button's size hint falls
    // back to 64x45.
    m_copyButton->AutoLoad();
    return true;
}

void CMainDialog::RunHandler(const std::function<void()>& handler)
{
    // Handlers nest, because a menu or dialog opened by one runs its own event loop. Only the
    // outermost one to finish takes up a drive change noted meanwhile, and queues it so that it
    // runs after that handler has returned. The guard outlives the catch blocks, so the depth
    // still counts while an error is being shown.
    ++m_handlerDepth;
    const auto done = qScopeGuard([this] {
        if (--m_handlerDepth == 0 && m_drivesChanged) {
            m_drivesChanged = false;
            QMetaObject::invokeMethod(this, &CMainDialog::DrivesChanged, Qt::QueuedConnection);
        }
    });
    // Exceptions must stop here, since Qt does not support them passing through its signal and
    // event code.
    try {
        handler();
    } catch (const CFileException& error) {
        ReportFileException(error);
    } catch (const std::exception& error) {
        ShowMessageBox(AfxGetMainWnd(), QString::fromLocal8Bit(error.what()), QString(), MB_OK | MB_ICONSTOP);
    } catch (...) {
        ShowMessageBox(AfxGetMainWnd(), tr("An unknown error occurred."), QString(), MB_OK | MB_ICONSTOP);
    }
}

void CMainDialog::ReportFileException(const CFileException& error)
{
    ShowMessageBox(AfxGetMainWnd(), error.GetErrorMessage(), QString(), MB_OK | MB_ICONSTOP);
}

const CMainDialog::MessageEntry* CMainDialog::FindMessageEntry(unsigned message, int id, int code)
{
    for (const MessageEntry& entry : messageMap) {
        if (entry.message == message && entry.id == id && entry.code == code)
            return &entry;
    }
    return nullptr;
}

bool CMainDialog::SendCommand(int id)
{
    const MessageEntry* entry = FindMessageEntry(WM_COMMAND, id);
    if (!entry)
        return false;
    // True means that the command has a handler, even if that handler failed and its error was
    // reported.
    RunHandler([&] { (this->*entry->onCommand)(); });
    return true;
}

LRESULT CMainDialog::SendNotify(NMHDR* header)
{
    // The answer stays 0 when no entry matches or the handler throws before setting it.
    LRESULT result = 0;
    if (const MessageEntry* entry = FindMessageEntry(WM_NOTIFY, header->idFrom, header->code))
        RunHandler([&] { (this->*entry->onNotify)(header, &result); });
    return result;
}

void CMainDialog::SendSysCommand(unsigned id, qintptr lParam)
{
    if (const MessageEntry* entry = FindMessageEntry(WM_SYSCOMMAND))
        RunHandler([&] { (this->*entry->onSysCommand)(id, lParam); });
}

void CMainDialog::SendKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags)
{
    if (const MessageEntry* entry = FindMessageEntry(WM_KEYDOWN))
        RunHandler([&] { (this->*entry->onKeyDown)(virtualKey, repeatCount, flags); });
}

// The handlers: each names what happens and leaves the work to the folder
// that does it.

void CMainDialog::OnCopy()
{
    // The main window stays open while the copy runs.
    const QScopedValueRollback<bool> copying(m_copying, true);
    CopyCommand::OnCopy(GetTree(IDC_SOURCE_TREE), GetTree(IDC_DEST_TREE), this, m_verdict, DayFolders());
}

bool CMainDialog::CopyFolderFiles(QString sourceFolder, QString destFolder)
{
    // Restores the former value instead of false, so a call made during OnCopy leaves the flag
    // set. The :: on the next line picks the free function; without it the method's own name would
    // be found.
    const QScopedValueRollback<bool> copying(m_copying, true);
    return ::CopyFolderFiles(this, sourceFolder, destFolder);
}

void CMainDialog::OnReset()
{
    TreeNotifications::OnReset(GetTree(IDC_SOURCE_TREE), GetTree(IDC_DEST_TREE));
}

void CMainDialog::OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult)
{
    TreeNotifications::OnTreeDblClk(GetTree(pNMHDR->idFrom));
    *pResult = 0;
}

void CMainDialog::OnSourceItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The cast relies on the table: this handler is entered only for TVN_ITEMEXPANDINGW, whose
    // header is the start of an NMTREEVIEW.
    TreeNotifications::OnItemExpanding(GetTree(IDC_SOURCE_TREE), reinterpret_cast<NMTREEVIEW*>(pNMHDR)->action);
    *pResult = 0;
}

void CMainDialog::OnDestItemExpanding(NMHDR* pNMHDR, LRESULT* pResult)
{
    TreeNotifications::OnItemExpanding(GetTree(IDC_DEST_TREE), reinterpret_cast<NMTREEVIEW*>(pNMHDR)->action);
    *pResult = 0;
}

void CMainDialog::OnDestItemChanging(NMHDR* pNMHDR, LRESULT* pResult)
{
    // The answer here is the one TreeNotifications gives, where the other notification handlers
    // answer 0.
    const auto* info = reinterpret_cast<const NMTVITEMCHANGE*>(pNMHDR);
    *pResult = TreeNotifications::OnDestCheckChanging(GetTree(IDC_DEST_TREE), info->hItem, info->checked, info->modifiers);
}

void CMainDialog::OnRClickSourceTree(NMHDR*, LRESULT* pResult)
{
    ShowItemMenu(IDC_SOURCE_TREE);
    *pResult = 0;
}

void CMainDialog::OnRClickDestTree(NMHDR*, LRESULT* pResult)
{
    ShowItemMenu(IDC_DEST_TREE);
    *pResult = 0;
}

void CMainDialog::ShowItemMenu(int treeId)
{
    // Kept in a member because the chosen command arrives later with nothing but its id; the
    // delete, new folder and rename handlers read the tree from here.
    m_pMenuTree = GetTree(treeId);
    if (!m_pMenuTree)
        return;
    // The command reaches the window once the menu is gone, as a posted
    // message would.
    if (const int command = FileMgmt::ShowItemMenu(m_pMenuTree, this))
        QMetaObject::invokeMethod(this, [this, command] { SendCommand(command); }, Qt::QueuedConnection);
}

void CMainDialog::OnItemDelete()
{
    // What was deleted may be a copy the last verdict counted.
    m_verdict->Clear();
    FileMgmt::OnItemDelete(m_pMenuTree, this);
}

void CMainDialog::OnItemNewFolder()
{
    // The null test comes first, so that no tree compared with a missing destination tree does not
    // count as a match.
    FileMgmt::OnItemNewFolder(m_pMenuTree, m_pMenuTree && m_pMenuTree == GetTree(IDC_DEST_TREE));
}

void CMainDialog::OnItemRename()
{
    FileMgmt::OnItemRename(m_pMenuTree);
}

void CMainDialog::OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult)
{
    const auto* info = reinterpret_cast<const NMTVDISPINFO*>(pNMHDR);
    *pResult = 0;
    FileMgmt::OnEndLabelEdit(GetTree(pNMHDR->idFrom), info->item.hItem, info->item.pszText);
}

void CMainDialog::OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags)
{
    Q_UNUSED(nRepCnt);
    Q_UNUSED(nFlags);
    // The cast gives null when the focus is on something other than a tree. Delete, like other
    // keys, still goes on to the default handling.
    if (nChar == VK_DELETE)
        FileMgmt::OnDeleteKey(qobject_cast<CTreeCtrl*>(focusWidget()), this);
    DefaultKeyDown();
}

void CMainDialog::OnSysCommand(unsigned nID, qintptr lParam)
{
    Q_UNUSED(lParam);
    // The low four bits of a system command are reserved for the system and masked off, so 0xF063
    // compares as 0xF060. IDM_ABOUTBOX must therefore have those bits clear.
    if ((nID & 0xFFF0) == IDM_ABOUTBOX) {
        CAboutDialog dlgAbout(this);
        dlgAbout.DoModal();
    } else {
        DefaultSysCommand(nID);
    }
}

void CMainDialog::DefaultSysCommand(unsigned nID)
{
    if ((nID & 0xFFF0) == SC_CLOSE)
        close();
}

void CMainDialog::OnPaint()
{
    if (!isMinimized()) {
        // The table's handler takes no arguments, so the event comes from a member that has to be
        // set before the call.
        QDialog::paintEvent(m_paintEvent);
        return;
    }
    QPainter painter(this);
    const int cxIcon = style()->pixelMetric(QStyle::PM_LargeIconSize, nullptr, this);
    const int cyIcon = cxIcon;
    const QRect rect = this->rect();
    // Centres the icon, with the + 1 rounding an odd remainder up: a width of 101 with a 32 pixel
    // icon gives 70 / 2 = 35.
    const int x = (rect.width() - cxIcon + 1) / 2;
    const int y = (rect.height() - cyIcon + 1) / 2;
    m_hIcon.paint(&painter, QRect(x, y, cxIcon, cyIcon));
}

void CMainDialog::OnAbout()
{
    CAboutDialog dlgAbout(this);
    dlgAbout.DoModal();
}

void CMainDialog::OnOK()
{
    // Enter never closes the window.
}

void CMainDialog::EndDialog(int result)
{
    // The qualified name calls QDialog's version directly, without virtual dispatch.
    QDialog::done(result);
}

void CMainDialog::DefaultKeyDown()
{
    // QDialog's handling includes Escape, which rejects the dialog, and Enter, which clicks the
    // default button. It needs the event itself, as SendKeyDown passes on numbers alone.
    if (m_keyEvent)
        QDialog::keyPressEvent(m_keyEvent);
}
