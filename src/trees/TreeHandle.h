#pragma once

// The handles that name tree items, apart from the control so that plain
// code and its tests can use them without Qt's widgets.

#include <QtGlobal>

#include <cstddef>

// An opaque item handle. It names a slot of the tree's item table and the
// generation of that slot, so a handle whose item was deleted is detected,
// never dereferenced.
class HTREEITEM {
public:
    constexpr HTREEITEM() = default;
    constexpr HTREEITEM(std::nullptr_t) {}
    constexpr explicit HTREEITEM(quint64 id) : m_id(id) {}
    constexpr quint64 id() const { return m_id; }
    constexpr explicit operator bool() const { return m_id != 0; }
    friend constexpr bool operator==(HTREEITEM a, HTREEITEM b) { return a.m_id == b.m_id; }
    friend constexpr bool operator!=(HTREEITEM a, HTREEITEM b) { return a.m_id != b.m_id; }

private:
    quint64 m_id = 0;
};

// Named places rather than items: their generation is the last one, which no
// slot ever reaches.
inline constexpr HTREEITEM TVI_ROOT{~quint64(0)};
inline constexpr HTREEITEM TVI_LAST{~quint64(0) - 1};
inline constexpr HTREEITEM TVI_FIRST{~quint64(0) - 2};
