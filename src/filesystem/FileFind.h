#pragma once

#include <QString>

struct CFileStatus;

// Whether a search lists a folder that is itself a link, and tells the links
// to folders among its entries. A card's links are never followed: they may
// lead anywhere. The user's own folders on the destination side often are
// links (~/Pictures on a second disk), and there they are followed.
enum class FolderLinks { notFollowed, followed };

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

// The directory search. FindFile takes "folder\*" or "folder\*.*" (every entry
// of the folder, "." and ".." first unless the folder is a drive root) or the
// path of one entry. After FindFile no entry is current; each FindNextFile
// makes the next one current and returns false when that one is the last,
// which is still to be handled. ForEachEntry below does that walk.
class CFileFind {
public:
    CFileFind();
    ~CFileFind();
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;

    bool FindFile(const QString& pattern, FolderLinks links = FolderLinks::notFollowed);
    bool FindNextFile();
    void Close();

    bool IsDots() const;
    bool IsDirectory() const;
    // A link, to a folder, a file or nothing: it is never followed, so it is
    // neither folder nor file here.
    bool IsLink() const;
    // A link that leads to a folder, found by following it; only in a search
    // that follows folder links, false in any other.
    bool IsFolderLink() const;
    // The current entry is the last one the search yields.
    bool IsLast() const;
    QString GetFileName() const;
    QString GetFilePath() const;
    // The current entry's status, a link's own; false when it is gone.
    bool GetStatus(CFileStatus& status) const;
    // Opens the current entry with the open flags, in the folder the search
    // has open, never through a link (ELOOP); -1 with errno set, EBADF when
    // the search has no folder open.
    int OpenEntry(int flags) const;
    // An entry further on in a folder's listing, for work on it ahead of the
    // walk, on another thread too. Valid while the search lasts.
    struct Upcoming {
        QString name;
        QString path;  // item path
        bool isDir = false;
        bool isLink = false;
        int dirfd = -1;                // the folder the search has open
        const char* native = nullptr;  // the name's own bytes in it
    };
    // The entry `distance` places after the current one (1: the next); false
    // past the last, or where no listed entry is current.
    bool Ahead(qsizetype distance, Upcoming* entry) const;
    // Looks up the status of every entry of the folder at once, after
    // FindFile, for a walk that asks GetStatus of each: faster than one at a
    // time.
    void LookUpStatuses();
    // The current entry is a temporary that a copy is writing right now: no
    // file yet, and gone or named anew when that copy ends. Every other entry,
    // a leftover temporary too, is a file like any other.
    bool IsUnfinishedCopy() const;

    // The OS error that kept the last search from starting or ended it before
    // its true end (a failing card, a folder gone or not readable); 0 when
    // it found every entry there is, or none because there are none.
    int GetError() const { return m_error; }
    // Throws that error as a CFileException naming the searched folder.
    void ThrowIfFailed() const;

    // Fault injection for tests: asked as every entry of a folder is read and
    // as its end is found; a non-zero answer fails that read with this errno.
    using FaultHook = std::function<int(const QString& folder)>;
    static void SetFaultHook(FaultHook hook);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_folder;  // the item path searched last
    int m_error = 0;
};

namespace FileFindDetail {

// The walk of a started search: fn on every entry, the last one included.
// False when fn ended it early by returning false.
template <typename Fn>
bool Walk(CFileFind& finder, Fn& fn)
{
    for (bool more = true; more;) {
        more = finder.FindNextFile();
        if constexpr (std::is_void_v<std::invoke_result_t<Fn&, const CFileFind&>>)
            fn(std::as_const(finder));
        else if (!fn(std::as_const(finder)))
            return false;
    }
    return true;
}

}  // namespace FileFindDetail

// Calls fn with the finder on every entry that the pattern yields, the last
// one included. fn may return false to end the walk there. False when the
// search found nothing.
template <typename Fn>
bool ForEachEntry(const QString& pattern, FolderLinks links, Fn&& fn)
{
    CFileFind finder;
    if (!finder.FindFile(pattern, links))
        return false;
    FileFindDetail::Walk(finder, fn);
    return true;
}

template <typename Fn>
bool ForEachEntry(const QString& pattern, Fn&& fn)
{
    return ForEachEntry(pattern, FolderLinks::notFollowed, std::forward<Fn>(fn));
}

// As ForEachEntry, for a walk that must not miss an entry: a folder that
// cannot be listed, or whose listing fails part-way, throws a CFileException
// naming the folder once the entries found so far were handled.
template <typename Fn>
void ForEachEntryOrThrow(const QString& pattern, Fn&& fn)
{
    CFileFind finder;
    if (finder.FindFile(pattern) && !FileFindDetail::Walk(finder, fn))
        return;
    finder.ThrowIfFailed();
}
