#pragma once

// What ended a Copy command short, in the words of the one who copies: the
// card was removed, the disk is full, a name cannot be stored on that disk,
// rather than the file layer's "An unknown error occurred".

#include <QString>
#include <QStringList>

class CFileException;

// `sources` and `dests` are the command's checked folders, as item paths.
QString FailureText(const CFileException& error, const QStringList& sources, const QStringList& dests);
// What stopped the destination `dest` while the others went on, in a few
// words for a line of its own: "the disk was removed", "the disk is full". No
// error: a copy in it did not come back from the disk as it was written.
QString DestinationReason(const CFileException* error, const QString& dest);
