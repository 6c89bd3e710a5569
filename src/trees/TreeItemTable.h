#pragma once

// The items of a tree by handle. A handle is a slot number in its low half
// and the slot's generation in its high half. Removing an item moves its slot
// to the next generation, so every handle of the removed item is stale from
// then on, also once the slot holds another item: a stale handle finds
// nothing, it never reaches the other item or freed memory.

#include "trees/TreeHandle.h"

#include <QList>

template <class Item>
class TreeItemTable {
public:
    // Generations start at firstGeneration (at least 1, so that no handle is
    // null); a test starts near the last one to see a slot retire.
    explicit TreeItemTable(quint32 firstGeneration = 1) : m_firstGeneration(firstGeneration) {}

    // A handle for the item, in a released slot when there is one.
    HTREEITEM Add(Item* item)
    {
        quint32 slot;
        if (!m_freeSlots.isEmpty()) {
            slot = m_freeSlots.takeLast();
        } else {
            slot = quint32(m_slots.size());
            m_slots.append(Slot{nullptr, m_firstGeneration});
        }
        Slot& entry = m_slots[slot];
        entry.item = item;
        return HTREEITEM(quint64(entry.generation) << 32 | slot);
    }

    // The item of a live handle; null for a stale or null handle and for
    // TVI_ROOT, TVI_LAST and TVI_FIRST.
    Item* Find(HTREEITEM handle) const
    {
        if (!handle || handle == TVI_ROOT || handle == TVI_LAST || handle == TVI_FIRST)
            return nullptr;
        const quint64 slot = handle.id() & 0xFFFFFFFFu;
        if (slot >= quint64(m_slots.size()))
            return nullptr;
        const Slot& entry = m_slots.at(qsizetype(slot));
        return entry.generation == quint32(handle.id() >> 32) ? entry.item : nullptr;
    }

    // The handle goes stale; a handle that is not live is left alone.
    void Remove(HTREEITEM handle)
    {
        if (Find(handle))
            Release(quint32(handle.id() & 0xFFFFFFFFu));
    }

    // Every handle goes stale.
    void RemoveAll()
    {
        for (qsizetype slot = 0; slot < m_slots.size(); ++slot) {
            if (m_slots.at(slot).item)
                Release(quint32(slot));
        }
    }

    // Calls f(Item*) for every item of the table.
    template <class F>
    void ForEach(F f) const
    {
        for (const Slot& entry : m_slots) {
            if (entry.item)
                f(entry.item);
        }
    }

private:
    struct Slot {
        Item* item;
        quint32 generation;
    };

    // A slot whose next generation would be the one of TVI_ROOT is retired.
    void Release(quint32 slot)
    {
        Slot& entry = m_slots[slot];
        entry.item = nullptr;
        if (++entry.generation < 0xFFFFFFFFu)
            m_freeSlots.append(slot);
    }

    QList<Slot> m_slots;
    QList<quint32> m_freeSlots;
    quint32 m_firstGeneration;
};
