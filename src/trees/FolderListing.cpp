#include "trees/FolderListing.h"

#include "filesystem/FileSystem.h"
#include "trees/CopiedMarks.h"
#include "trees/PathTree.h"

#include <QHash>
#include <QScrollBar>
#include <QSet>
#include <QStringList>

#include <cerrno>

namespace {

// The names of the children that were checked, in child order. A refresh of
// an unchanged folder meets its entries in that same order again, so a name
// is first compared with the one after the last found, and looked up in an
// index only when that fails: linear however many children were checked.
class RememberedNames {
public:
    void Add(const QString& name) { m_names.append(name); }

    bool Contains(const QString& name)
    {
        if (m_next < m_names.size() && m_names.at(m_next) == name) {
            ++m_next;
            return true;
        }
        if (m_names.isEmpty())
            return false;
        if (m_index.isEmpty()) {
            m_index.reserve(m_names.size());
            for (qsizetype i = 0; i < m_names.size(); ++i)
                m_index.insert(m_names.at(i), i);
        }
        const auto found = m_index.constFind(name);
        if (found == m_index.cend())
            return false;
        m_next = *found + 1;
        return true;
    }

private:
    QStringList m_names;
    QHash<QString, qsizetype> m_index;
    qsizetype m_next = 0;
};

// The folder's entries as the tree shows them, unchecked, in the file
// layer's order; the OS error that kept the listing from starting or cut it
// short, or 0.
int ListEntries(const CTreeCtrl* tree, const QString& path, QList<TreeNewItem>* entries)
{
    CFileFind finder;
    auto add = [&](const CFileFind& found) {
        if (found.IsDots() || found.IsUnfinishedCopy())
            return;
        TreeNewItem entry;
        entry.text = found.GetFileName();
        entry.image = found.IsFolderLink() ? IMAGE_FOLDER_LINK
                    : found.IsLink()       ? IMAGE_LINK
                    : found.IsDirectory()  ? IMAGE_FOLDER_CLOSED
                                           : IMAGE_FILE;
        entries->append(std::move(entry));
    };
    if (finder.FindFile(path + QStringLiteral("\\*"), tree->GetFolderLinks()))
        FileFindDetail::Walk(finder, add);
    return finder.GetError();
}

// What a folder item is at all: false for a file, a link not followed, or an
// entry gone. A drive item is listed as the folder it is, even when its root
// cannot be looked up.
bool ListsAsFolder(CTreeCtrl* tree, HTREEITEM item, const QString& path, CFileStatus& status)
{
    if (CFile::GetStatus(path, status))
        return IsListedFolder(tree, status);
    return !tree->GetParentItem(item);
}

// The folder or drive under the item, the item itself included.
bool IsUnder(CTreeCtrl* tree, HTREEITEM item, HTREEITEM folder)
{
    for (; item; item = tree->GetParentItem(item)) {
        if (item == folder)
            return true;
    }
    return false;
}

}  // namespace

bool IsListedFolder(const CTreeCtrl* tree, const CFileStatus& status)
{
    return status.IsFolder() || (tree->GetFolderLinks() == FolderLinks::followed && status.IsFolderLink());
}

void RefreshFolder(CTreeCtrl* tree, HTREEITEM item, bool autoCheck)
{
    if (!tree || !tree->IsItem(item))
        return;
    const QString path = GetItemPath(tree, item);
    CFileStatus status;
    if (!ListsAsFolder(tree, item, path, status))
        return;  // a file item, a link not followed or an entry gone stays exactly as it was
    // A followed link keeps its link look, open or not.
    if (!status.IsFolderLink())
        tree->SetItemImage(item, IMAGE_FOLDER_OPEN, IMAGE_FOLDER_OPEN);

    // Check marks survive by exact name; with autoCheck they play no part.
    RememberedNames remembered;
    for (HTREEITEM child = autoCheck ? nullptr : tree->GetChildItem(item); child;
         child = tree->GetNextSiblingItem(child)) {
        if (tree->GetCheck(child))
            remembered.Add(tree->GetItemText(child));
    }
    tree->DeleteChildren(item);

    // The entries join the tree in one step, each already checked or not,
    // as inserting and checking them one by one would leave them.
    QList<TreeNewItem> entries;
    const int error = ListEntries(tree, path, &entries);
    for (TreeNewItem& entry : entries) {
        // A link is never copied: nothing checks it for the user.
        entry.checked = autoCheck ? entry.image != IMAGE_LINK : remembered.Contains(entry.text);
    }
    const HTREEITEM last = tree->InsertItems(item, entries);
    // What changed the folder on disk changed its volume's free room.
    UpdateDriveTip(tree, item);
    ShowReadError(tree, item, error);
    if (tree->ShowsCopies())
        ShowCopies(tree, item);

    if (autoCheck) {
        // Every child visible: the item expanded and the last child scrolled
        // into view, as a scroll after each insertion would leave it, without
        // its quadratic cost.
        if (last)
            tree->EnsureVisible(last);
    } else {
        tree->SelectItem(item);
        tree->EnsureVisible(item);
    }
}

void UpdateFolder(CTreeCtrl* tree, HTREEITEM item)
{
    if (!tree || !tree->IsItem(item))
        return;
    const QString path = GetItemPath(tree, item);
    CFileStatus status;
    if (!ListsAsFolder(tree, item, path, status))
        return;  // its own folder's update takes it away
    QList<TreeNewItem> entries;
    const int error = ListEntries(tree, path, &entries);
    if (error != 0 && error != ENOENT) {
        ShowReadError(tree, item, error);
        return;  // what it held is not known now: its items stay until it can be read
    }

    QHash<QString, HTREEITEM> shown;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        shown.insert(tree->GetItemText(child), child);
    QSet<QString> onDisk;
    for (const TreeNewItem& entry : std::as_const(entries))
        onDisk.insert(entry.text);

    const int scrolled = tree->verticalScrollBar()->value();
    const HTREEITEM selected = tree->GetSelectedItem();
    bool selectionGone = false;
    for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
        if (!onDisk.contains(it.key())) {
            selectionGone = selectionGone || IsUnder(tree, selected, it.value());
            tree->DeleteItem(it.value());
        }
    }
    // New entries go where their names place them among those shown; what
    // is shown keeps its items, their marks and whatever is listed below.
    HTREEITEM previous = TVI_FIRST;
    for (const TreeNewItem& entry : std::as_const(entries)) {
        const auto found = shown.constFind(entry.text);
        if (found != shown.cend()) {
            int image = 0;
            int selectedImage = 0;
            tree->GetItemImage(*found, image, selectedImage);
            const bool bothFolders = entry.image == IMAGE_FOLDER_CLOSED && image == IMAGE_FOLDER_OPEN;
            if (image != entry.image && !bothFolders)
                tree->SetItemImage(*found, entry.image, entry.image);
            previous = *found;
        } else {
            previous = tree->InsertItem(entry.text, entry.image, entry.image, item, previous);
        }
    }
    if (selectionGone)
        tree->SelectItem(item);
    UpdateDriveTip(tree, item);
    ShowReadError(tree, item, error);
    tree->verticalScrollBar()->setValue(scrolled);
}

QStringList ListedFolders(CTreeCtrl* tree)
{
    QStringList folders;
    QList<HTREEITEM> pending;
    for (HTREEITEM item = tree->GetChildItem(TVI_ROOT); item; item = tree->GetNextSiblingItem(item))
        pending.append(item);
    while (!pending.isEmpty()) {
        const HTREEITEM item = pending.takeLast();
        HTREEITEM child = tree->GetChildItem(item);
        if (!child)
            continue;
        folders.append(GetItemPath(tree, item));
        for (; child; child = tree->GetNextSiblingItem(child)) {
            if (tree->GetChildItem(child))
                pending.append(child);
        }
    }
    // The selected folder shows what it holds even while it holds nothing.
    if (const HTREEITEM selected = tree->GetSelectedItem(); selected && !tree->GetChildItem(selected)) {
        int image = 0;
        int selectedImage = 0;
        if (tree->GetItemImage(selected, image, selectedImage) && image != IMAGE_FILE && image != IMAGE_LINK)
            folders.append(GetItemPath(tree, selected));
    }
    return folders;
}
