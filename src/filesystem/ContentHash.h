#pragma once

// The fingerprint of a file's content, taken as its bytes pass: XXH3 with 128
// bits, fast enough to keep up with any disk and far too wide for a damaged
// copy to match its source by chance. It proves no authorship; nobody forges
// the cards it checks.

#include <QtGlobal>

#include <cstddef>
#include <memory>

class CContentHash {
public:
    struct Digest {
        quint64 low = 0;
        quint64 high = 0;
        bool operator==(const Digest& other) const { return low == other.low && high == other.high; }
        bool operator!=(const Digest& other) const { return !(*this == other); }
    };

    CContentHash();
    ~CContentHash();
    CContentHash(const CContentHash&) = delete;
    CContentHash& operator=(const CContentHash&) = delete;

    // Starts a new content; the state is reused, nothing is allocated.
    void Reset();
    void Update(const void* data, std::size_t size);
    Digest Final() const;

    // The digest of a whole content at once.
    static Digest Of(const void* data, std::size_t size);

private:
    struct State;
    std::unique_ptr<State> d;
};
