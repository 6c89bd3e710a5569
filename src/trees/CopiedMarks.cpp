/*
 * Gives the files of a listed folder tips that tell where copies of them are, and the folder a tip
 * that sums them up. ShowCopies gathers the file items and their card data on the calling thread,
 * a pool thread looks the copies up, and a call posted to the application's thread lets Apply set
 * the tips. The tree may change in between, so each item travels with its path and is checked
 * again before use.
 */
#include "trees/CopiedMarks.h"

#include "filesystem/CardHistory.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "trees/PathTree.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <atomic>

namespace {

// Look-ups begun but not yet answered; the posted call counts down even when the tree has gone.
std::atomic<int> g_pending{0};

struct Listed {
    HTREEITEM item;
    QString path;  // item path
    QByteArray native;
};

// "copied on 2027-01-04 to c:\Pictures\Day1", a line for each place.
QString TipFor(const QList<EarlierCopy>& copies)
{
    QStringList lines;
    for (const EarlierCopy& copy : copies) {
        if (copy.state != EarlierCopy::State::there)
            continue;
        //: %1 is a date, 2027-01-04; %2 the folder of the copy.
        const QString line = QCoreApplication::translate("CopiedMarks", "copied on %1 to %2")
                                 .arg(copy.date.toString(Qt::ISODate), copy.FolderText());
        // Several copies made on one day to one folder give a single line.
        if (!lines.contains(line))
            lines.append(line);
    }
    return lines.join(QLatin1Char('\n'));
}

// The folder's tip: how many of its files have copies, and where the first
// of them is.
QString FolderTip(int copied, int files, const QString& firstTip)
{
    if (copied == 0)
        return QString();
    // The first tip starts with "copied on", so it completes the phrase: 3 of 3 gives "all 3 files
    // copied on ...", 2 of 5 gives "2 of 5 files copied on ...".
    if (copied == files)
        return files == 1 ? firstTip
                          : QCoreApplication::translate("CopiedMarks", "all %L1 files %2").arg(files).arg(firstTip);
    return QCoreApplication::translate("CopiedMarks", "%L1 of %L2 files %3").arg(copied).arg(files).arg(firstTip);
}

void Apply(CTreeCtrl* tree, HTREEITEM folder, const QString& folderPath, const QList<Listed>& listed,
           QList<QList<EarlierCopy>> found)
{
    // A handle that is still valid may stand for another item by now, so the path has to match
    // too.
    if (!tree->IsItem(folder) || GetItemPath(tree, folder) != folderPath)
        return;
    int copied = 0;
    QString first;
    // Both lists share the index: found[i] holds the copies of listed[i].
    for (qsizetype i = 0; i < listed.size(); ++i) {
        if (!tree->IsItem(listed[i].item) || GetItemPath(tree, listed[i].item) != listed[i].path)
            continue;
        CardHistory::Locate(found[i]);
        const QString tip = TipFor(found[i]);
        tree->SetItemTip(listed[i].item, tip);
        if (!tip.isEmpty()) {
            ++copied;
            if (first.isEmpty())
                first = tip.section(QLatin1Char('\n'), 0, 0);
        }
    }
    // A drive's tip is its free room.
    if (tree->GetParentItem(folder))
        tree->SetItemTip(folder, FolderTip(copied, int(listed.size()), first));
}

}  // namespace

void ShowCopies(CTreeCtrl* tree, HTREEITEM folder)
{
    QList<Listed> listed;
    for (HTREEITEM child = tree->GetChildItem(folder); child; child = tree->GetNextSiblingItem(child)) {
        int image = 0;
        int selected = 0;
        if (!tree->GetItemImage(child, image, selected) || image != IMAGE_FILE)
            continue;
        Listed file{child, GetItemPath(tree, child), {}};
        // A file without a native path is left out, and so is not counted in the folder's total
        // either.
        if (Fs::ToNativePath(file.path, &file.native))
            listed.append(std::move(file));
    }
    // Here, just after the listing: the other thread never touches the card,
    // which may be unmounted or ejected meanwhile.
    QList<CardFile> files;
    for (const Listed& file : std::as_const(listed)) {
        CardFile card = CardHistory::CardFileAt(file.native);
        // The part after the last backslash; with none, -1 + 1 = 0 keeps the whole path.
        card.name = file.path.mid(file.path.lastIndexOf(QLatin1Char('\\')) + 1);
        files.append(card);
    }
    // Nothing to look up: the count stays untouched and the folder keeps its tip.
    if (listed.isEmpty())
        return;
    const QString folderPath = GetItemPath(tree, folder);
    QPointer<CTreeCtrl> guard(tree);
    ++g_pending;
    QThreadPool::globalInstance()->start([guard, folder, folderPath, listed, files] {
        QList<QList<EarlierCopy>> found = CardHistory::Look(files);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, folder, folderPath, listed, found = std::move(found)]() mutable {
                --g_pending;
                if (guard)
                    Apply(guard.data(), folder, folderPath, listed, std::move(found));
            },
            Qt::QueuedConnection);
    });
}

bool CopiesShown()
{
    return g_pending.load() == 0;
}
