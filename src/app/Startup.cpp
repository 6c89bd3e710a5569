// The start-up of both trees and the remembered destination: the window opens
// on the camera card with everything in it checked and on the destination
// selected when it last closed, so the usual job is one key press.

#include "CMainDialog.h"
#include "RememberedDestination.h"
#include "Resource.h"
#include "Startup.h"
#include "copy/FileSystem.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <memory>

namespace {

const QString kDefaultPath = QStringLiteral("c:");
const QString kPathValue = QStringLiteral("Path");
// Longer stored paths are refused: no item path the program stores is
// longer.
constexpr qsizetype kMaxPathLength = 259;

// The user's own store: kestu/Tollivander.conf under XDG_CONFIG_HOME. It is
// opened by name: made from the organisation and application, QSettings would
// also parse the system-wide files, and a fault in one of those would show in
// status() and hide the user's own value.
// Null when the store is no regular file: opening a folder fails, but opening
// a pipe or a device would wait for a writer and hang the start-up.
std::unique_ptr<QSettings> OpenSettings()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    if (base.isEmpty())
        return nullptr;
    const QString location = base + QStringLiteral("/kestu/Tollivander.conf");
    const QFileInfo info(location);
    if (info.exists() && !info.isFile())
        return nullptr;
    return std::make_unique<QSettings>(location, QSettings::NativeFormat);
}

bool IsDriveSpec(const QString& path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 0x80;
}

}  // namespace

QString ReadRememberedPath()
{
    const auto settings = OpenSettings();
    if (!settings || settings->status() != QSettings::NoError)
        return kDefaultPath;
    const QVariant value = settings->value(kPathValue);
    if (value.userType() != QMetaType::QString)
        return kDefaultPath;
    // Every path the program stores starts with a drive; anything else (a
    // number, say) was not written by it.
    const QString path = value.toString();
    if (path.size() > kMaxPathLength || !IsDriveSpec(path))
        return kDefaultPath;
    return path;
}

void StoreRememberedPath(const QString& path)
{
    // QSettings writes through a temporary file and a lock, so the file is
    // never left half written and the last instance to close wins.
    const auto settings = OpenSettings();
    if (!settings)
        return;
    settings->setValue(kPathValue, path);
    settings->sync();
}

void CMainDialog::InitTrees()
{
    const QString remembered = ReadRememberedPath();

    CTreeCtrl* destTree = GetTree(IDC_DEST_TREE);
    destTree->SetImageList(&m_imageList, TVSIL_NORMAL);
    if (const HTREEITEM item = BuildPathTree(destTree, remembered)) {
        destTree->Expand(item, TVE_EXPAND);
        destTree->EnsureVisible(item);
        destTree->SelectItem(item);
        destTree->SetCheck(item, true);
    }

    const QString camera = FindCameraFolder();
    const QString sourcePath = camera.isEmpty() ? kDefaultPath : camera;

    CTreeCtrl* sourceTree = GetTree(IDC_SOURCE_TREE);
    sourceTree->SetImageList(&m_imageList, TVSIL_NORMAL);
    if (const HTREEITEM item = BuildPathTree(sourceTree, sourcePath))
        RefreshFolder(sourceTree, item, sourcePath != kDefaultPath);
}

QString FindCameraFolder()
{
    // Only the name counts: a root entry DCIM that is a file is found too.
    QString camera;
    for (char letter = 'd'; letter <= 'z' && camera.isEmpty(); ++letter) {
        ForEachEntry(QStringLiteral("%1:\\*").arg(QLatin1Char(letter)), [&](const CFileFind& found) {
            if (found.GetFileName() != QLatin1String("DCIM"))
                return true;
            camera = found.GetFilePath();
            return false;
        });
    }
    return camera;
}

void CMainDialog::OnCancel()
{
    CTreeCtrl* destTree = GetTree(IDC_DEST_TREE);
    if (const HTREEITEM item = destTree->GetSelectedItem())
        StoreRememberedPath(GetItemPath(destTree, item));
    EndDialog(IDCANCEL);
}
