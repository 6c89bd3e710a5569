/*
 * Keeps the widths ordered, so the widest is the last key.
 */
#include "trees/LabelWidths.h"

#include <iterator>

bool LabelWidths::Add(int width)
{
    const auto [found, added] = m_counts.try_emplace(width, 0);
    ++found->second;
    return added && std::next(found) == m_counts.end();
}

bool LabelWidths::Remove(int width)
{
    const auto found = m_counts.find(width);
    if (found == m_counts.end() || --found->second > 0)
        return false;
    // With 50 and 80 counted once each, removing 80 returns true, removing 50 false.
    const bool widest = std::next(found) == m_counts.end();
    m_counts.erase(found);
    return widest;
}
