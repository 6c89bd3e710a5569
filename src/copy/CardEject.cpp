#include "copy/CardEject.h"

#include "copy/VerdictPanel.h"
#include "filesystem/FileSystem.h"
#include "filesystem/MountWatcher.h"
#include "framework/DesktopNotification.h"

#include <QDBusConnection>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QTimer>

namespace {

// How long the notification waits for UDisks2 to say whether it has the
// card: it answers in milliseconds; a service that hangs only costs the
// notification its action.
constexpr int askLimitMs = 2000;

const char* const offerName = "cardEject";

}  // namespace

void CardEject::Offer(const CardVolume& card, VerdictPanel* verdict, const CommandReport& report)
{
    new CardEject(card, verdict, report);
}

CardEject::CardEject(const CardVolume& card, VerdictPanel* verdict, const CommandReport& report)
    : QObject(verdict), m_card(card), m_verdict(verdict), m_report(report)
{
    setObjectName(QLatin1String(offerName));
    // Until the button is there, any change of the verdict is another one's.
    connect(verdict, &VerdictPanel::changed, this, [this] {
        if (!m_adding && !m_button)
            deleteLater();
    });
    m_mounts = new MountWatcher(this);
    connect(m_mounts, &MountWatcher::mountsChanged, this, &CardEject::OnMountsChanged);
    VolumeEject::Find(QDBusConnection::systemBus(), m_card.mountPoint, this, [this](bool found) { OnFound(found); });
    QTimer::singleShot(askLimitMs, this, [this] { Notify(false); });
}

CardEject::~CardEject()
{
    // The window closed, or the next command began, before UDisks2 answered:
    // the notification still goes out.
    if (!m_notified)
        NotifyCommandEnd(m_report);
}

CardEject* CardEject::On(VerdictPanel* verdict)
{
    for (QObject* object : verdict->findChildren<QObject*>(QLatin1String(offerName))) {
        if (auto* offer = qobject_cast<CardEject*>(object))
            return offer;
    }
    return nullptr;
}

void CardEject::OnFound(bool found)
{
    if (found && !m_gone && CardVolumes::IsMounted(m_card)) {
        m_adding = true;
        m_button = m_verdict->AddAction(tr("&Eject the card"));
        m_adding = false;
        m_button->setObjectName(QStringLiteral("ejectCard"));
        connect(m_button, &QPushButton::clicked, this, [this] {
            m_fromNotification = false;
            Eject();
        });
        // The offer goes with its button, when the next verdict removes it.
        setParent(m_button);
        disconnect(m_verdict, &VerdictPanel::changed, this, nullptr);
    }
    Notify(m_button != nullptr);
    if (!m_button)
        deleteLater();
}

void CardEject::Notify(bool withAction)
{
    if (m_notified)
        return;
    m_notified = true;
    if (!withAction) {
        NotifyCommandEnd(m_report);
        return;
    }
    NotifyCommandEnd(m_report, tr("Eject the card"), this, [this] {
        m_fromNotification = true;
        Eject();
    });
}

void CardEject::Eject()
{
    if (m_ejecting)
        return;
    // Another card may be mounted at the same place by now: that one is not
    // the card of the copy.
    if (m_gone || !CardVolumes::IsMounted(m_card)) {
        OnEjected({VolumeEject::Outcome::gone, QString()});
        return;
    }
    m_ejecting = true;
    if (m_button)
        m_button->setEnabled(false);
    m_verdict->SetNote(tr("Ejecting the card…"));
    VolumeEject::Eject(
        QDBusConnection::systemBus(), m_card.mountPoint, [card = m_card] { return CardVolumes::MountPointsOf(card); },
        this, [this](const VolumeEject::Result& result) { OnEjected(result); });
}

void CardEject::OnEjected(const VolumeEject::Result& result)
{
    using VolumeEject::Outcome;
    m_ejecting = false;
    const QString text = ResultText(result);
    const bool unmounted = result.outcome == Outcome::removable || result.outcome == Outcome::notEjected;
    const bool done = unmounted || result.outcome == Outcome::driveInUse || result.outcome == Outcome::gone;
    if (m_button) {
        // Tried again only while the card is still mounted where it was.
        m_button->setEnabled(!done && !m_gone);
        m_button->setVisible(!done && !m_gone);
    }
    m_verdict->SetNote(text);
    // Whoever chose it on the notification may not be looking at the window.
    if (m_fromNotification)
        DesktopNotification::Send(result.outcome == Outcome::removable ? tr("Card ejected")
                                      : result.outcome == Outcome::notEjected ? tr("Card unmounted")
                                                                               : tr("Card not ejected"),
                                  text);
}

void CardEject::OnMountsChanged()
{
    // Ejected, here or elsewhere, or pulled: whatever is mounted there next
    // is not the card of the copy, even under the same device and mount id.
    if (m_gone || CardVolumes::IsMounted(m_card))
        return;
    m_gone = true;
    if (m_button && !m_ejecting)
        m_button->hide();
}

QString CardEject::ResultText(const VolumeEject::Result& result)
{
    switch (result.outcome) {
    case VolumeEject::Outcome::removable:
        return tr("You can remove the card now.");
    case VolumeEject::Outcome::notEjected:
        return tr("The card's file system is unmounted, but the reader did not eject it: you can still remove "
                  "the card safely.");
    case VolumeEject::Outcome::stillMounted:
        return StillMountedText(result.mountedAt);
    case VolumeEject::Outcome::driveInUse:
        return tr("The card is unmounted, but another volume on it is still mounted. Eject that one too "
                  "before you remove the card.");
    case VolumeEject::Outcome::busy:
        return tr("The card cannot be ejected: a program is still using it. Close that program, then eject "
                  "the card again.");
    case VolumeEject::Outcome::notAllowed:
        return NotAllowedText(result.mountedBy);
    case VolumeEject::Outcome::gone:
        return tr("The card is no longer mounted: it was already ejected or removed.");
    case VolumeEject::Outcome::failed:
        break;
    }
    return tr("The card cannot be ejected: %1").arg(result.detail);
}

QString CardEject::NotAllowedText(VolumeEject::MountedBy by)
{
    switch (by) {
    case VolumeEject::MountedBy::system:
        return tr("The card cannot be ejected: you are not allowed to eject it; it was mounted by the system "
                  "(fstab).");
    case VolumeEject::MountedBy::otherUser:
        return tr("The card cannot be ejected: you are not allowed to eject it; it was mounted by another "
                  "user.");
    case VolumeEject::MountedBy::unknown:
        break;
    }
    return tr("The card cannot be ejected: you are not allowed to eject it.");
}

QString CardEject::StillMountedText(const QList<QByteArray>& points)
{
    // Where a drive shows it, as the trees do; elsewhere as the system names it.
    QStringList places;
    for (const QByteArray& point : points) {
        const QString item = Fs::ToItemPath(point);
        places.append(item.isEmpty() ? QFile::decodeName(point) : item);
    }
    //: %1 is the list of places where the card is mounted: drives (e:) or folders.
    return tr("The card is still mounted at %1: do not remove it yet. Unmount it there, then eject the card "
              "again.")
        .arg(QLocale().createSeparatedList(places));
}
