/*
 * Shows one of two things in the same labels: a notice before a copy, or the verdict after it,
 * with m_hasVerdict deciding which. SetVerdict starts afresh, so ForCard, AddAction and SetNote
 * come after it and add to what it set; Clear takes all of it away and lets notices in again.
 * ForCard sets a watcher on the mounts, through which OnMountsChanged withdraws the answer once
 * the card is gone. Methods that alter what is shown emit changed() so that the window can fit its
 * room to it.
 */
#include "copy/VerdictPanel.h"

#include "filesystem/MountWatcher.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

VerdictPanel::VerdictPanel(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("verdict"));
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    auto* layout = new QHBoxLayout(this);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignTop);
    layout->addWidget(m_icon, 0, Qt::AlignTop);

    auto* texts = new QVBoxLayout;
    m_answer = new QLabel(this);
    m_answer->setObjectName(QStringLiteral("answer"));
    // Left to itself a QLabel guesses whether its text is markup; as plain text, a name with "<"
    // in it is shown as it is.
    m_answer->setTextFormat(Qt::PlainText);
    m_answer->setWordWrap(true);
    QFont bold = m_answer->font();
    bold.setBold(true);
    bold.setPointSizeF(bold.pointSizeF() * 1.15);
    m_answer->setFont(bold);
    m_details = new QLabel(this);
    m_details->setObjectName(QStringLiteral("details"));
    m_details->setTextFormat(Qt::PlainText);
    m_details->setWordWrap(true);
    // Paths and the record's place can be copied out of the window; the
    // keyboard reaches them too, and so a screen reader.
    m_details->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("note"));
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);
    m_note->hide();
    texts->addWidget(m_answer);
    texts->addWidget(m_details);
    texts->addWidget(m_note);
    layout->addLayout(texts, 1);

    m_actions = new QVBoxLayout;
    // The stretch stays the last item, which keeps the buttons together at the top; AddAction
    // counts on it.
    m_actions->addStretch(1);
    layout->addLayout(m_actions);
    hide();
}

// Drops the buttons, note and card of the verdict before, so nothing said of an earlier card
// stands beside the new answer.
void VerdictPanel::SetVerdict(const QString& summary, const QString& answer, const QStringList& details,
                              bool canErase)
{
    RemoveActions();
    StopWatching();
    m_note->clear();
    m_note->hide();
    m_hasVerdict = true;
    m_canErase = canErase;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(
        style()->standardIcon(canErase ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxWarning, nullptr, this)
            .pixmap(size, size));
    m_answer->setText(answer);
    m_details->setText(details.join(QLatin1Char('\n')));
    m_details->setVisible(!details.isEmpty());
    // "Copy complete" and "The card can be erased." give "Copy complete. The card can be erased.";
    // without a summary the answer stands alone.
    const QString name = summary.isEmpty() ? answer : summary + QStringLiteral(". ") + answer;
    setAccessibleName(name);
    // Text() is empty until m_hasVerdict is set and reads the labels, so this comes after both.
    setAccessibleDescription(Text());
    m_answer->setAccessibleName(answer);
    m_details->setAccessibleName(m_details->text());
    show();
    // The event carries no text: a screen reader asks the panel for its name, which must be set by
    // now.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT changed();
}

void VerdictPanel::Clear()
{
    RemoveActions();
    StopWatching();
    m_note->clear();
    m_note->hide();
    m_hasVerdict = false;
    m_canErase = false;
    m_answer->clear();
    m_details->clear();
    setAccessibleName(QString());
    setAccessibleDescription(QString());
    hide();
    Q_EMIT changed();
}

QPushButton* VerdictPanel::AddAction(const QString& text)
{
    auto* button = new QPushButton(text, this);
    button->setAutoDefault(false);
    // Just before the stretch: the first button goes in at 0 (count 1), the second at 1 (count 2),
    // so they stand in the order they were added.
    m_actions->insertWidget(m_actions->count() - 1, button);
    // A layout shows a new child only on the event loop's next turn: shown
    // now, the button is there for the size that changed() makes room for.
    button->show();
    m_buttons.append(button);
    Q_EMIT changed();
    return button;
}

void VerdictPanel::SetNote(const QString& note)
{
    m_note->setText(note);
    m_note->setAccessibleName(note);
    m_note->setVisible(!note.isEmpty());
    setAccessibleDescription(Text());
    if (!note.isEmpty()) {
        QAccessibleEvent alert(m_note, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
    Q_EMIT changed();
}

QString VerdictPanel::Note() const
{
    return m_note->text();
}

QString VerdictPanel::Answer() const
{
    return m_answer->text();
}

QString VerdictPanel::Text() const
{
    if (!m_hasVerdict)
        return QString();
    QStringList lines{m_answer->text()};
    // Goes by the text and not by visibility, so it is right also while the panel is still hidden,
    // as when SetVerdict calls it.
    for (const QLabel* label : {m_details, m_note}) {
        if (!label->text().isEmpty())
            lines << label->text();
    }
    return lines.join(QLatin1Char('\n'));
}

void VerdictPanel::SetNotice(const QString& notice)
{
    // A notice never covers a verdict: it is dropped, not kept for later, and has to be set again
    // after Clear.
    if (m_hasVerdict)
        return;
    if (notice.isEmpty()) {
        if (isVisible()) {
            m_answer->clear();
            setAccessibleName(QString());
            hide();
            Q_EMIT changed();
        }
        return;
    }
    // The same notice again changes nothing, so callers may repeat it without the window being
    // laid out anew.
    if (notice == m_answer->text() && isVisible())
        return;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning, nullptr, this).pixmap(size, size));
    m_answer->setText(notice);
    m_answer->setAccessibleName(notice);
    m_details->clear();
    m_details->hide();
    setAccessibleName(notice);
    // The notice itself, since Text() gives nothing without a verdict.
    setAccessibleDescription(notice);
    show();
    Q_EMIT changed();
}

// Call it after SetVerdict, which would overwrite the line added here and end the watch.
void VerdictPanel::ForCard(const CardVolume& card, const QString& name)
{
    StopWatching();
    m_card = card;
    m_cardName = name;
    //: %1 is the card's label and letter, "EOS_DIGITAL (f:)".
    const QString line = tr("This answer is for the card %1.").arg(name);
    // The card's line goes first, above the details; they may be empty and their label hidden,
    // hence the show() after it.
    m_details->setText(m_details->text().isEmpty() ? line : line + QLatin1Char('\n') + m_details->text());
    m_details->show();
    m_details->setAccessibleName(m_details->text());
    setAccessibleDescription(Text());
    m_mounts = new MountWatcher(this);
    connect(m_mounts, &MountWatcher::mountsChanged, this, &VerdictPanel::OnMountsChanged);
    Q_EMIT changed();
    // Checked once by hand, after connecting: a card that left earlier would bring no further
    // signal, and its answer would stand.
    OnMountsChanged();  // gone already
}

void VerdictPanel::OnMountsChanged()
{
    // Acts once for each card: with m_cardRemoved set, later mount changes do nothing, and the
    // card put back does not bring the answer back.
    if (!m_card || m_cardRemoved || CardVolumes::IsMounted(*m_card))
        return;
    // Whatever is mounted there next is another card, even under the same
    // label: the answer stays with the card it was for.
    m_cardRemoved = true;
    // CanErase() turns false together with the text. Details, note and buttons stay until the next
    // verdict or Clear.
    m_canErase = false;
    const int size = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    m_icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation, nullptr, this).pixmap(size, size));
    //: %1 is the card's label and letter, "EOS_DIGITAL (f:)".
    m_answer->setText(tr("%1 was removed; this answer was for that card").arg(m_cardName));
    m_answer->setAccessibleName(m_answer->text());
    setAccessibleName(m_answer->text());
    setAccessibleDescription(Text());
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    Q_EMIT changed();
}

void VerdictPanel::StopWatching()
{
    delete m_mounts;
    m_mounts = nullptr;
    // Without a card OnMountsChanged returns at once, and CardRemoved() is false again for the
    // next one.
    m_card.reset();
    m_cardName.clear();
    m_cardRemoved = false;
}

void VerdictPanel::RemoveActions()
{
    // Deleting a button also takes it out of the layout, leaving the stretch alone there. Pointers
    // that AddAction returned are dead from here on, so callers must not keep them past SetVerdict
    // or Clear.
    for (QPushButton* button : std::as_const(m_buttons))
        delete button;
    m_buttons.clear();
}
