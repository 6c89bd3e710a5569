#pragma once

#include "app/BitmapButton.h"
#include "trees/TreeCtrl.h"

#include <QDialog>
#include <QHash>
#include <QIcon>
#include <QList>

#include <functional>

class DiskFollower;
class MountWatcher;
class VerdictPanel;
class QLabel;
class QMenu;
class QPaintEvent;
class CFileException;

// Messages of the main window's message table.
enum : unsigned {
    WM_PAINT = 0x000F,
    WM_NOTIFY = 0x004E,
    WM_KEYDOWN = 0x0100,
    WM_COMMAND = 0x0111,
    WM_SYSCOMMAND = 0x0112,
};

// The main window: the two folder trees, the Copy button between them and the
// Reset, About and Cancel buttons. Every user action reaches one handler
// through the message table, run by one dispatcher that reports file errors.
class CMainDialog : public QDialog {
    Q_OBJECT

public:
    explicit CMainDialog(QWidget* parent = nullptr);
    ~CMainDialog() override;

    // Initialises the window and runs it modally; the end code.
    int DoModal();
    // Initialises and shows the window without a modal loop of its own.
    bool Create();

    QWidget* GetDlgItem(int id) const { return m_controls.value(id); }
    CTreeCtrl* GetTree(int id) const { return qobject_cast<CTreeCtrl*>(GetDlgItem(id)); }
    VerdictPanel* GetVerdict() const { return m_verdict; }
    DiskFollower* GetDiskFollower() const { return m_diskFollower; }
    QMenu* GetSystemMenu(bool revert);

    // Message dispatch: each finds its entry in the message table and runs the
    // handler through RunHandler.
    bool SendCommand(int id);
    void SendSysCommand(unsigned id, qintptr lParam = 0);
    // Runs one handler: a file exception ends it with the error box, and no
    // exception leaves it for Qt's event loop.
    void RunHandler(const std::function<void()>& handler);

    // The copy of one folder pair, as the Copy command makes it: the unit its
    // tests and benchmarks measure. False when a copy failed its check after
    // the flush: the command ends there.
    bool CopyFolderFiles(QString sourceFolder, QString destFolder);

    // Volumes mounted or unmounted while the window is open: the drive items
    // of both trees follow the drive table, and a card that came opens in the
    // source tree when that shows none.
    void OnDrivesChanged();

protected:
    void accept() override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct MessageEntry {
        using CommandHandler = void (CMainDialog::*)();
        using NotifyHandler = void (CMainDialog::*)(NMHDR*, LRESULT*);
        using SysCommandHandler = void (CMainDialog::*)(unsigned, qintptr);
        using KeyDownHandler = void (CMainDialog::*)(unsigned, unsigned, unsigned);

        unsigned message = 0;
        int id = 0;
        int code = 0;
        CommandHandler onCommand = nullptr;
        NotifyHandler onNotify = nullptr;
        SysCommandHandler onSysCommand = nullptr;
        KeyDownHandler onKeyDown = nullptr;
    };
    static const MessageEntry messageMap[];
    // The entry that handles a message; window messages carry no id or code.
    static const MessageEntry* FindMessageEntry(unsigned message, int id = 0, int code = 0);

    LRESULT SendNotify(NMHDR* header);
    void SendKeyDown(unsigned virtualKey, unsigned repeatCount, unsigned flags);
    static void ReportFileException(const CFileException& error);

    // Handlers of the message table.
    void OnSysCommand(unsigned nID, qintptr lParam);
    void OnPaint();
    void OnKeyDown(unsigned nChar, unsigned nRepCnt, unsigned nFlags);
    void OnCopy();
    void OnAbout();
    void OnReset();
    void OnDayFolders();
    void OnTreeDblClk(NMHDR* pNMHDR, LRESULT* pResult);
    void OnSourceItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestItemExpanding(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRClickSourceTree(NMHDR* pNMHDR, LRESULT* pResult);
    void OnRClickDestTree(NMHDR* pNMHDR, LRESULT* pResult);
    void OnItemNewFolder();
    void OnItemRename();
    void OnItemDelete();
    void OnEndLabelEdit(NMHDR* pNMHDR, LRESULT* pResult);
    void OnDestItemChanging(NMHDR* pNMHDR, LRESULT* pResult);

    // Overrides of the dialog.
    virtual bool OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    void EndDialog(int result);

    // The operations that keep the window's own state.
    void InitTrees();
    void ShowItemMenu(int treeId);

    void CreateControls();
    // The template's size, as much of it as the screen under the pointer has
    // room for, centred there with the window's frame on the screen.
    void PlaceOnScreen();
    void ShowSystemMenu(const QPoint& globalPos);
    void DefaultKeyDown();
    void DefaultSysCommand(unsigned nID);
    void DrivesChanged();
    // The line under the destination tree and the Copy button's tooltip,
    // made again once the marks of the destination tree have changed.
    void DestinationsChanged();
    void UpdateDestinationHint();
    // The copies go into a folder for each day.
    bool DayFolders() const;

    QIcon m_hIcon;
    CImageList m_imageList;
    CBitmapButton* m_copyButton = nullptr;
    VerdictPanel* m_verdict = nullptr;  // the answer of the last copy, under the trees
    QLabel* m_destHint = nullptr;      // where a Copy goes, under the destination tree
    bool m_hintPending = false;
    // Checked destinations of the last run whose disk is not plugged in, and
    // the labels their disks had.
    QStringList m_notPluggedIn;
    QHash<QString, QString> m_rememberedLabels;
    QHash<int, QWidget*> m_controls;
    QMenu* m_systemMenu = nullptr;
    CTreeCtrl* m_pMenuTree = nullptr;  // where the item menu last opened
    bool m_initialized = false;
    bool m_copying = false;            // a copy holds the thread; the window does not close
    QKeyEvent* m_keyEvent = nullptr;   // the key being handled, for the default handling
    QPaintEvent* m_paintEvent = nullptr;
    MountWatcher* m_mountWatcher = nullptr;
    DiskFollower* m_diskFollower = nullptr;  // the trees follow changes made outside the program
    int m_handlerDepth = 0;            // handlers running, nested ones included
    bool m_drivesChanged = false;      // the drive items wait for the running handler
};
