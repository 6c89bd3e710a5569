#pragma once

// How many labels there are of each width, so that the widest is at hand
// however labels come and go: the tree's column is as wide as its widest
// label, and a folder of a hundred thousand names cannot be measured again
// for every change.

#include <QtGlobal>

#include <map>

class LabelWidths {
public:
    // Both return whether the widest width changed.
    bool Add(int width);
    // A width that was never added is ignored.
    bool Remove(int width);
    void Clear() { m_counts.clear(); }

    bool IsEmpty() const { return m_counts.empty(); }
    // 0 when there are none.
    int Widest() const { return m_counts.empty() ? 0 : m_counts.rbegin()->first; }

private:
    std::map<int, qsizetype> m_counts;  // width -> number of labels that wide
};
