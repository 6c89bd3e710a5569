/*
 * Wraps the streaming state of xxHash's XXH3 128-bit hash: the constructor makes the state ready,
 * Update feeds it and Final reads the digest, while Of hashes one buffer without such a state.
 */
#include "filesystem/ContentHash.h"

#include <xxhash.h>

#include <new>

struct CContentHash::State {
    XXH3_state_t* state = XXH3_createState();
    ~State() { XXH3_freeState(state); }
};

CContentHash::CContentHash()
    : d(std::make_unique<State>())
{
    // XXH3_createState reports a failed allocation by null; throwing here keeps the other methods
    // from meeting a null state.
    if (!d->state)
        throw std::bad_alloc();
    Reset();
}

CContentHash::~CContentHash() = default;

void CContentHash::Reset()
{
    XXH3_128bits_reset(d->state);
}

void CContentHash::Update(const void* data, std::size_t size)
{
    if (size > 0)
        XXH3_128bits_update(d->state, data, size);
}

CContentHash::Digest CContentHash::Final() const
{
    const XXH128_hash_t hash = XXH3_128bits_digest(d->state);
    return {hash.low64, hash.high64};
}

CContentHash::Digest CContentHash::Of(const void* data, std::size_t size)
{
    const XXH128_hash_t hash = XXH3_128bits(data, size);
    return {hash.low64, hash.high64};
}
