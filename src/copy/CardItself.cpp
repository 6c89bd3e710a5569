/*
 * Finds the destinations that share a card with a source and has the user accept each one before
 * the command goes on. AskAboutTheCard takes its list from DestinationsOnTheCard and leaves the
 * outcome in the report: a failure text after a refusal, or the onCard flag on the accepted
 * destinations. OnTheCardText words such a list as one sentence, singular or plural.
 */
#include "copy/CardItself.h"

#include "copy/CommandReport.h"
#include "filesystem/CardVolume.h"
#include "filesystem/NativeName.h"
#include "framework/MessageBox.h"
#include "framework/WorkerThread.h"

#include <QCoreApplication>

QStringList DestinationsOnTheCard(const QStringList& sources, const QStringList& dests)
{
    QStringList onCard;
    for (const QString& dest : dests) {
        if (CardVolumes::IsOnTheCard(dest, sources))
            onCard.append(dest);
    }
    return onCard;
}

bool AskAboutTheCard(QWidget* owner, const QStringList& sources, const QStringList& dests, CommandReport& report)
{
    QStringList onCard;
    // The lambda fills onCard by reference and the loop below reads it at once, so this relies on
    // Run returning only when the work is done.
    WorkerThread::Run([&] { onCard = DestinationsOnTheCard(sources, dests); });
    for (const QString& dest : std::as_const(onCard)) {
        const QString where = NativeName::Display(dest);
        const QString question =
            QCoreApplication::translate("CardItself", "%1 is on the card itself: copies there are lost when the card "
                                                      "is erased. Copy there anyway?")
                .arg(where);
        // Any answer but Yes ends the questions: with two destinations on the card, a No to the
        // first leaves the second unasked.
        if (ShowMessageBox(owner, question, QString(), MB_YESNO | MB_ICONEXCLAMATION | MB_DEFBUTTON2) != IDYES) {
            report.Fail(QCoreApplication::translate("CardItself", "Not copied: %1 is on the card itself.").arg(where));
            return false;
        }
    }
    // Marked only after the last Yes, so a refusal leaves no flag set here.
    for (const QString& dest : std::as_const(onCard)) {
        if (Destination* there = report.DestinationAt(dest))
            there->onCard = true;
    }
    return true;
}

QString OnTheCardText(const QStringList& onCard)
{
    if (onCard.isEmpty())
        return QString();
    QStringList shown;
    for (const QString& path : onCard)
        shown.append(NativeName::Display(path));
    return onCard.size() == 1
        ? QCoreApplication::translate("CardItself", "%1 is on the card itself: its copies are lost when the card is "
                                                    "erased.")
              .arg(shown.first())
        : QCoreApplication::translate("CardItself", "%1 are on the card itself: their copies are lost when the card "
                                                    "is erased.")
              .arg(JoinedList(shown));
}
