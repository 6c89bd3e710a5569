#include "trees/PathTree.h"

#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/VolumeSpace.h"

#include <QCoreApplication>
#include <QLocale>

#include <cerrno>

#include <QStringList>

namespace {

// The drives a tree lists, by their type alone, whether or not a medium is in.
bool IsListedDrive(char letter)
{
    const unsigned type = GetDriveTypeW(QStringLiteral("%1:\\").arg(QLatin1Char(letter)));
    return type != DRIVE_NO_ROOT_DIR && type <= DRIVE_RAMDISK;
}

// Which volume a letter names, as the drive table tells them apart: a letter
// that names another volume now is another drive.
QString DriveIdentity(char letter)
{
    const Drive* drive = DriveTable::Find(QLatin1Char(letter));
    return drive ? DriveTable::Describe(*drive) : QString();
}

// What a person knows the volume by, for the drive's tooltip: "EOS_DIGITAL:
// 64.0 GB exFAT, 12.1 GB free, /media/ann/EOS_DIGITAL".
QString DriveTip(char letter)
{
    const Drive* drive = DriveTable::Find(QLatin1Char(letter));
    if (!drive)
        return QString();
    const QString root = QStringLiteral("%1:").arg(QLatin1Char(letter));
    const QLocale locale;
    auto size = [&](qint64 bytes) { return locale.formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat); };
    QStringList facts;
    QStringList volume;
    if (const std::optional<qint64> total = Fs::TotalSize(root))
        volume << size(*total);
    if (!drive->fsType.isEmpty())
        volume << DriveTable::FileSystemName(drive->fsType);
    if (!volume.isEmpty())
        facts << volume.join(QLatin1Char(' '));
    if (const std::optional<qint64> free = Fs::FreeSpace(root))
        //: %1 is an amount of room on a disk, such as 12.1 GB.
        facts << QCoreApplication::translate("PathTree", "%1 free").arg(size(*free));
    facts << DriveTable::MountPointText(*drive);
    const QString tip = facts.join(QStringLiteral(", "));
    //: %1 is a volume's label, %2 its size, file system, free room and mount point.
    return drive->label.isEmpty() ? tip : QCoreApplication::translate("PathTree", "%1: %2").arg(drive->label, tip);
}

// Its letter, which the item's path is made of, and beside it the label.
void DescribeDriveItem(CTreeCtrl* tree, HTREEITEM item, char letter)
{
    const Drive* drive = DriveTable::Find(QLatin1Char(letter));
    const QString label = drive ? drive->label : QString();
    tree->SetItemDisplayText(item, label.isEmpty() ? QString() : tree->GetItemText(item) + QLatin1Char(' ') + label);
    tree->SetItemTip(item, DriveTip(letter));
    tree->SetItemData(item, DriveIdentity(letter));
}

HTREEITEM InsertDriveItem(CTreeCtrl* tree, char letter, int image, HTREEITEM after)
{
    const HTREEITEM item = tree->InsertItem(QStringLiteral("%1:").arg(QLatin1Char(letter)), image, image, TVI_ROOT, after);
    DescribeDriveItem(tree, item, letter);
    return item;
}

}  // namespace

QString GetItemPath(CTreeCtrl* tree, HTREEITEM item)
{
    QString path = tree->GetItemText(item);
    for (HTREEITEM parent = tree->GetParentItem(item); parent; parent = tree->GetParentItem(parent))
        path = tree->GetItemText(parent) + QLatin1Char('\\') + path;
    return path;
}

HTREEITEM FindItemByPath(CTreeCtrl* tree, const QString& path)
{
    HTREEITEM item = TVI_ROOT;
    // Texts are compared exactly, case included, one level for each component.
    for (const QString& text : path.split(QLatin1Char('\\'))) {
        HTREEITEM child = tree->GetChildItem(item);
        while (child && tree->GetItemText(child) != text)
            child = tree->GetNextSiblingItem(child);
        if (!child)
            return nullptr;
        item = child;
    }
    return item;
}

HTREEITEM BuildPathTree(CTreeCtrl* tree, QString path)
{
    tree->DeleteItem(TVI_ROOT);

    // Split from the end: every backslash makes a component of the text after
    // it, even an empty one; an empty front part yields none.
    QStringList components;
    for (qsizetype cut = path.lastIndexOf(QLatin1Char('\\')); cut >= 0; cut = path.lastIndexOf(QLatin1Char('\\'))) {
        components.prepend(path.mid(cut + 1));
        path.truncate(cut);
    }
    if (!path.isEmpty())
        components.prepend(path);

    QString accumulated;
    HTREEITEM parent = nullptr;
    HTREEITEM deepest = nullptr;
    for (const QString& component : std::as_const(components)) {
        HTREEITEM match = nullptr;
        if (accumulated.isEmpty()) {
            accumulated = component;
            DriveTable::Refresh();
            for (char letter = 'a'; letter <= 'z'; ++letter) {
                if (!IsListedDrive(letter))
                    continue;
                const bool matches = !component.isEmpty()
                    && component.at(0).toUpper() == QChar(QLatin1Char(letter)).toUpper();
                const HTREEITEM item = InsertDriveItem(tree, letter, matches ? IMAGE_FOLDER_OPEN : IMAGE_FOLDER_CLOSED,
                                                       TVI_LAST);
                if (matches)
                    match = item;
            }
        } else {
            ForEachEntry(accumulated + QStringLiteral("\\*"), tree->GetFolderLinks(), [&](const CFileFind& found) {
                const bool folderLink = found.IsFolderLink();
                if ((!found.IsDirectory() && !folderLink) || found.IsDots())
                    return;
                const QString name = found.GetFileName();
                const bool matches = !match && name == component;
                // A followed link keeps its link look, open or not.
                const int image = folderLink ? IMAGE_FOLDER_LINK : matches ? IMAGE_FOLDER_OPEN : IMAGE_FOLDER_CLOSED;
                const HTREEITEM item = tree->InsertItem(name, image, image, parent);
                if (matches)
                    match = item;
            });
            if (match)
                accumulated += QLatin1Char('\\') + component;
        }
        // A component that matches nothing ends the walk: going on would list
        // the same folder again under the same parent.
        if (!match)
            break;
        parent = match;
        deepest = match;
    }

    int image = IMAGE_FOLDER_CLOSED;
    int selectedImage = IMAGE_FOLDER_CLOSED;
    if (deepest && tree->GetItemImage(deepest, image, selectedImage) && image != IMAGE_FOLDER_LINK)
        tree->SetItemImage(deepest, IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED);
    return deepest;
}

HTREEITEM RevealPath(CTreeCtrl* tree, const QString& path)
{
    auto child = [tree](HTREEITEM parent, const QString& text) {
        HTREEITEM item = tree->GetChildItem(parent);
        while (item && tree->GetItemText(item) != text)
            item = tree->GetNextSiblingItem(item);
        return item;
    };
    HTREEITEM item = TVI_ROOT;
    QString accumulated;
    for (const QString& name : path.split(QLatin1Char('\\'))) {
        HTREEITEM next = child(item, name);
        // A folder that shows children is listed already; one that shows
        // none may not have been.
        if (!next && item != TVI_ROOT && !tree->GetChildItem(item)) {
            ForEachEntry(accumulated + QStringLiteral("\\*"), [&](const CFileFind& found) {
                if (found.IsDirectory() && !found.IsDots())
                    tree->InsertItem(found.GetFileName(), IMAGE_FOLDER_CLOSED, IMAGE_FOLDER_CLOSED, item);
            });
            next = child(item, name);
        }
        if (!next)
            return nullptr;
        accumulated = accumulated.isEmpty() ? name : accumulated + QLatin1Char('\\') + name;
        item = next;
    }
    return item == TVI_ROOT ? nullptr : item;
}

QList<HTREEITEM> UpdateDriveItems(CTreeCtrl* tree)
{
    QHash<QChar, HTREEITEM> items;
    for (HTREEITEM item = tree->GetChildItem(TVI_ROOT); item; item = tree->GetNextSiblingItem(item))
        items.insert(tree->GetItemText(item).at(0), item);

    QList<HTREEITEM> added;
    HTREEITEM previous = TVI_FIRST;
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        HTREEITEM item = items.value(QLatin1Char(letter));
        const bool listed = IsListedDrive(letter);
        // A letter now naming another volume is a drive gone and one come.
        if (item && (!listed || tree->GetItemData(item).toString() != DriveIdentity(letter))) {
            tree->DeleteItem(item);
            item = nullptr;
        }
        if (!listed)
            continue;
        if (!item) {
            item = InsertDriveItem(tree, letter, IMAGE_FOLDER_CLOSED, previous);
            added.append(item);
        } else {
            DescribeDriveItem(tree, item, letter);  // its room has changed, say
        }
        previous = item;
    }
    return added;
}

void UpdateDriveTip(CTreeCtrl* tree, HTREEITEM item)
{
    while (const HTREEITEM parent = tree->GetParentItem(item))
        item = parent;
    const QString text = tree->GetItemText(item);
    if (text.size() == 2 && text.at(1) == QLatin1Char(':'))
        tree->SetItemTip(item, DriveTip(char(text.at(0).unicode())));
}

void ShowReadError(CTreeCtrl* tree, HTREEITEM item, int osError)
{
    const bool readable = osError == 0 || osError == ENOENT;
    const QString text = tree->GetItemText(item);
    if (tree->GetParentItem(item)) {
        if (tree->GetItemTip(item).isEmpty() && readable)
            return;  // as it was: no folder has a tooltip of its own
        tree->SetItemDisplayText(item, QString());
        tree->SetItemTip(item, QString());
    } else if (text.size() == 2 && text.at(1) == QLatin1Char(':')) {
        DescribeDriveItem(tree, item, char(text.at(0).unicode()));
    }
    if (readable)
        return;
    //: Shown beside a folder or disk whose listing failed; %1 is why, such as "input/output error".
    const QString why = QCoreApplication::translate("PathTree", "cannot be read: %1").arg(CFileException::ReasonText(osError));
    tree->SetItemDisplayText(item, tree->GetItemDisplayText(item) + QStringLiteral(" — ") + why);
    tree->SetItemTip(item, why);
}
