#pragma once

// Eject the card, offered once the verdict says it can be erased: a button
// beside the verdict and an action of the desktop notification, where UDisks2
// manages the card. Both eject the same way, and the verdict then says
// whether the card can be taken out. The offer lasts as long as its verdict,
// and only while the card stays mounted as it was.

#include "copy/CommandReport.h"
#include "filesystem/CardVolume.h"
#include "framework/VolumeEject.h"

#include <QObject>
#include <QPointer>
#include <QPushButton>

class MountWatcher;
class VerdictPanel;

class CardEject : public QObject {
    Q_OBJECT

public:
    // Asks UDisks2 about the card, then offers Eject on the verdict and sends
    // the command's notification, with the action where the card can be
    // ejected: the notification waits for the answer only a moment.
    static void Offer(const CardVolume& card, VerdictPanel* verdict, const CommandReport& report);

    // What the verdict says when the eject ends.
    static QString ResultText(const VolumeEject::Result& result);
    static QString NotAllowedText(VolumeEject::MountedBy by);
    static QString StillMountedText(const QList<QByteArray>& points);

    // The offer on a verdict, while it lasts (tests).
    static CardEject* On(VerdictPanel* verdict);
    ~CardEject() override;
    QPushButton* button() const { return m_button; }

    void Eject();

private:
    CardEject(const CardVolume& card, VerdictPanel* verdict, const CommandReport& report);
    void OnFound(bool found);
    void Notify(bool withAction);
    void OnEjected(const VolumeEject::Result& result);
    void OnMountsChanged();

    CardVolume m_card;
    VerdictPanel* m_verdict;
    CommandReport m_report;
    QPointer<QPushButton> m_button;
    MountWatcher* m_mounts = nullptr;
    bool m_adding = false;
    bool m_notified = false;
    bool m_gone = false;  // the card's mount went away: nothing to offer
    bool m_ejecting = false;
    bool m_fromNotification = false;
};
