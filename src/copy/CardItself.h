#pragma once

// A destination on the card's own file system holds no backup: erasing the
// card takes its copies with it. The user is asked before anything is
// written, and the verdict never counts such a destination.

#include <QString>
#include <QStringList>

class QWidget;
struct CommandReport;

// The destinations (item paths) that lie on a source's card.
QStringList DestinationsOnTheCard(const QStringList& sources, const QStringList& dests);

// Asks about each destination on the card, No the default, and keeps them in
// the report. False when the user said No: the command ends, nothing written.
bool AskAboutTheCard(QWidget* owner, const QStringList& sources, const QStringList& dests, CommandReport& report);

// "e:\BACKUP is on the card itself: its copies are lost when the card is
// erased.", or empty.
QString OnTheCardText(const QStringList& onCard);
