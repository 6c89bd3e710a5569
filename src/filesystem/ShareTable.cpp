#include "filesystem/ShareTable.h"

#include <algorithm>
#include <vector>

namespace ShareTable {
namespace {

// Only the few files of the operation at hand are ever open, so a short list
// searched in order serves best.
std::vector<OpenFile>& OpenFiles()
{
    static std::vector<OpenFile> files;
    return files;
}

std::vector<OpenFile>::iterator Lookup(const Key& key)
{
    std::vector<OpenFile>& files = OpenFiles();
    return std::find_if(files.begin(), files.end(), [&](const OpenFile& f) { return f.key == key; });
}

}  // namespace

const OpenFile* Find(const Key& key)
{
    const auto it = Lookup(key);
    return it == OpenFiles().end() ? nullptr : &*it;
}

void Register(const Key& key, bool writer)
{
    auto it = Lookup(key);
    if (it == OpenFiles().end())
        it = OpenFiles().insert(OpenFiles().end(), OpenFile{key});
    (writer ? it->writers : it->readers)++;
}

void Unregister(const Key& key, bool writer)
{
    const auto it = Lookup(key);
    if (it == OpenFiles().end())
        return;
    (writer ? it->writers : it->readers)--;
    if (it->readers <= 0 && it->writers <= 0)
        OpenFiles().erase(it);
}

}  // namespace ShareTable
