#pragma once

// The answer of the last Copy command in the main window, under the trees:
// what the desktop notification says, for the user who never sees one (no
// notification service, do-not-disturb) and for the one who looks at the
// window. It stays until the next command clears it; hidden, it takes no
// room.
//
// Its answer ("The card can be erased." or "Do not erase the card. ...")
// stands first and stands out; the lines after it say what was copied, what
// stopped the copy, what was left out and where the record is. Screen readers
// get the summary and the answer as its accessible name, the whole text as
// its description. Buttons for what the user may do next (eject the card, say)
// go beside the text.

#include "filesystem/CardVolume.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class MountWatcher;
class QLabel;
class QPushButton;
class QVBoxLayout;

class VerdictPanel : public QFrame {
    Q_OBJECT

public:
    explicit VerdictPanel(QWidget* parent = nullptr);

    // Shows the verdict: `summary` ("Copy complete"), `answer` (whether the
    // card can be erased) and the lines that explain it. The buttons added
    // before are removed.
    void SetVerdict(const QString& summary, const QString& answer, const QStringList& details, bool canErase);
    // Hides the panel and removes its buttons: a new command is under way.
    void Clear();
    // The verdict is for this card, named "EOS_DIGITAL (f:)": the panel says
    // so, and once the card leaves (this mount of it), that the answer was
    // for that card, no longer whether it can be erased. Another card put in
    // there is never taken for it, whatever its label.
    void ForCard(const CardVolume& card, const QString& name);
    bool CardRemoved() const { return m_cardRemoved; }
    // Before any verdict: what the user should know before Copy (a
    // destination of the last run not plugged in), in the panel's place;
    // empty hides it. A verdict replaces it.
    void SetNotice(const QString& notice);

    // A button beside the text, owned by the panel until the next verdict
    // or Clear.
    QPushButton* AddAction(const QString& text);
    // A line under the others that says how an action went ("You can remove
    // the card now."), told to screen readers as it changes; empty hides it.
    void SetNote(const QString& note);
    QString Note() const;

    bool HasVerdict() const { return m_hasVerdict; }
    bool CanErase() const { return m_canErase; }
    QString Answer() const;
    // The whole text as it is shown, one line each.
    QString Text() const;

Q_SIGNALS:
    // Shown, hidden or given another text: the window makes room for it.
    void changed();

private:
    void RemoveActions();
    void OnMountsChanged();
    void StopWatching();

    QLabel* m_icon = nullptr;
    QLabel* m_answer = nullptr;
    QLabel* m_details = nullptr;
    QLabel* m_note = nullptr;
    QVBoxLayout* m_actions = nullptr;
    QList<QPushButton*> m_buttons;
    bool m_hasVerdict = false;
    bool m_canErase = false;
    std::optional<CardVolume> m_card;
    QString m_cardName;
    MountWatcher* m_mounts = nullptr;
    bool m_cardRemoved = false;
};
