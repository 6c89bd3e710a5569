#pragma once

// The least a verified copy of a folder can take on this machine: the card's
// bytes read once in large blocks and hashed (XXH3-128) as they are written
// (through the page cache, and straight to the disk: the faster counts), one
// flush of the destination's file system, then every copy read back from
// the disk with several reads in flight and its hash compared. It keeps no
// promise the program keeps (no temporary names, no share modes, nothing
// checked but the bytes), so the program can only come close to it.

#include <QByteArray>
#include <QList>

struct FloorTimes {
    double copyAndFlush = 0;  // seconds
    double readBack = 0;      // seconds, at the best depth
    int bestDepth = 0;
    bool same = false;        // every copy read back as it was written

    double Total() const { return copyAndFlush + readBack; }
};

// Copies every regular file of `from` into the existing folder `to`, then
// reads the copies back once at each depth (reads in flight) and keeps the
// fastest. The files go in the order the folder lists them, or with
// `nameOrder` sorted by name, as the program has to copy them.
FloorTimes VerifiedCopyFloor(const QByteArray& from, const QByteArray& to, const QList<int>& depths,
                             bool nameOrder = false);
// Into several folders from one read: each block read and hashed once and
// written into every folder, all their file systems flushed at the same
// time, then every folder read back at the same time.
FloorTimes VerifiedCopyFloor(const QByteArray& from, const QList<QByteArray>& tos, const QList<int>& depths,
                             bool nameOrder = false);

// Reads every regular file of the folder from the disk (direct reads, the
// page cache passed by) at each depth and gives the fastest, in seconds.
double ReadFromDisk(const QByteArray& folder, const QList<int>& depths);
