#include "trees/FolderListing.h"

#include "filesystem/FileSystem.h"
#include "trees/CopiedMarks.h"
#include "trees/PathTree.h"

#include <QHash>
#include <QStringList>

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
    if (CFile::GetStatus(path, status)) {
        if (!IsListedFolder(tree, status))
            return;  // a file item, or a link not followed, stays exactly as it was
    } else if (tree->GetParentItem(item)) {
        return;  // gone or out of reach: nothing is known to act on
    }
    // A drive item is listed as the folder it is, even when its root cannot
    // be looked up. A followed link keeps its link look, open or not.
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
    ForEachEntry(path + QStringLiteral("\\*"), tree->GetFolderLinks(), [&](const CFileFind& found) {
        if (found.IsDots() || found.IsUnfinishedCopy())
            return;
        TreeNewItem entry;
        entry.text = found.GetFileName();
        entry.image = found.IsFolderLink() ? IMAGE_FOLDER_LINK
                    : found.IsLink()       ? IMAGE_LINK
                    : found.IsDirectory()  ? IMAGE_FOLDER_CLOSED
                                           : IMAGE_FILE;
        // A link is never copied: nothing checks it for the user.
        entry.checked = autoCheck ? !found.IsLink() : remembered.Contains(entry.text);
        entries.append(std::move(entry));
    });
    const HTREEITEM last = tree->InsertItems(item, entries);
    // What changed the folder on disk changed its volume's free room.
    UpdateDriveTip(tree, item);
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
