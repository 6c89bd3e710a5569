#pragma once

#include <QString>
#include <QStringList>

// What the command line asks for. An option that ends the program comes with
// its texts and exit status; the other arguments name camera cards.
struct CommandLine {
    int exitStatus = -1;  // -1: go on and open the window
    QString output;       // for standard output
    QString errors;       // for standard error
    QStringList cards;    // folders or file:// URIs, as given
};

// Reads the arguments, the program's name first, as GNU programs do: -h and
// --help print the usage, --version the version and licence, each with status
// 0; an unknown option prints the usage on standard error, status 2.
CommandLine ParseCommandLine(const QStringList& arguments);

// The camera folder ("f:\DCIM") of the card that a folder or file:// URI lies
// on: the mount point of a card or any folder on it. Empty when it names no
// card: it does not exist, or its drive has no DCIM, or is c:.
QString CameraFolderNamedBy(const QString& argument);

// What standard error says of an argument that names no card.
QString NoCardMessage(const QString& program, const QString& argument);
