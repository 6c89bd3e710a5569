#include "copyengine/ReadHashWrite.h"

CContentHash::Digest ReadHashWrite(CFile& source, QList<CFile*>& copies, CContentHash& hash, char* buffer,
                                   unsigned size, const std::function<void(unsigned)>& read,
                                   const std::function<void(qsizetype, const CFileException&)>& failed)
{
    hash.Reset();
    for (;;) {
        const unsigned n = source.Read(buffer, size);
        hash.Update(buffer, n);
        for (qsizetype i = 0; i < copies.size(); ++i) {
            if (!copies[i])
                continue;
            try {
                copies[i]->Write(buffer, n);
            } catch (const CFileException& error) {
                CFile* copy = copies[i];
                copies[i] = nullptr;
                copy->Abort();
                failed(i, error);
            }
        }
        if (n == 0)
            break;
        if (read)
            read(n);
    }
    return hash.Final();
}
