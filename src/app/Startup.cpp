// The start-up of both trees and the remembered destination: the window opens
// on the camera card with everything in it checked and on the destination
// selected when it last closed, so the usual job is one key press.

#include "app/CMainDialog.h"
#include "app/RememberedDestination.h"
#include "framework/Resource.h"
#include "app/Startup.h"
#include "filesystem/CopyRecord.h"
#include "filesystem/DriveTable.h"
#include "filesystem/FileSystem.h"
#include "filesystem/NativeName.h"
#include "framework/UserSettings.h"
#include "trees/CheckMarks.h"
#include "trees/FolderListing.h"
#include "trees/PathTree.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QThreadPool>

namespace {

const QString kFirstDrive = QStringLiteral("c:");
const QString kPathValue = QStringLiteral("Path");
const QString kNativePathValue = QStringLiteral("NativePath");
const QString kCheckedValue = QStringLiteral("Checked");
const QString kDayFoldersValue = QStringLiteral("DayFolders");
const QString kLabelsValue = QStringLiteral("CheckedLabels");
// More checked destinations than this are no list the program stored.
constexpr qsizetype kMaxChecked = 64;
// Longer stored paths are refused: no item path the program stores is
// longer.
constexpr qsizetype kMaxPathLength = 259;

bool IsDriveSpec(const QString& path)
{
    return path.size() >= 2 && path.at(1) == QLatin1Char(':') && path.at(0).isLetter() && path.at(0).unicode() < 0x80;
}

// The path with every byte that travels escaped (a name that is no UTF-8, or
// holds a backslash) shown as U+FFFD: what the settings file can hold as
// text. It never names another folder by dropping or splitting a name.
QString TextForm(const QString& path)
{
    QString text = path;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        else if (text.at(i).isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Every name's bytes, percent-encoded, so a backslash inside a name cannot
// split it; empty when the path holds a character that no name has.
QString NativeForm(const QString& path)
{
    QStringList parts;
    QByteArray bytes;
    for (const QString& name : path.split(QLatin1Char('\\'))) {
        if (!NativeName::Encode(name, &bytes))
            return QString();
        parts.append(QString::fromLatin1(bytes.toPercentEncoding()));
    }
    return parts.join(QLatin1Char('\\'));
}

QString FromNativeForm(const QString& stored)
{
    QStringList names;
    for (const QString& part : stored.split(QLatin1Char('\\')))
        names.append(NativeName::Decode(QByteArray::fromPercentEncoding(part.toLatin1())));
    return names.join(QLatin1Char('\\'));
}

// The user's pictures folder, as the desktop's file manager names it, else
// the home folder: on Linux the root of the first drive is no place the user
// may write to. "c:" when no drive holds either.
QString DefaultPath()
{
    const QString folders[] = {QStandardPaths::writableLocation(QStandardPaths::PicturesLocation),
                               QDir::homePath()};
    for (const QString& folder : folders) {
        if (folder.isEmpty() || !QFileInfo(folder).isDir())
            continue;
        const QString item = Fs::ToItemPath(QFile::encodeName(folder));
        if (!item.isEmpty())
            return item;
    }
    return kFirstDrive;
}

// The card the command line named, which the source tree opens on instead of
// the first card found.
QString& StartCameraFolder()
{
    static QString camera;
    return camera;
}

}  // namespace

QString ReadRememberedPath()
{
    const auto settings = UserSettings::Open();
    if (!settings || settings->status() != QSettings::NoError)
        return DefaultPath();
    const QVariant value = settings->value(kPathValue);
    if (value.userType() != QMetaType::QString)
        return DefaultPath();
    // Every path the program stores starts with a drive; anything else (a
    // number, say) was not written by it.
    const QString path = value.toString();
    if (path.size() > kMaxPathLength || !IsDriveSpec(path))
        return DefaultPath();
    // The exact form counts only beside the text it was stored with: an
    // older program that wrote "Path" alone left it behind.
    const QVariant exact = settings->value(kNativePathValue);
    if (exact.userType() == QMetaType::QString) {
        const QString native = FromNativeForm(exact.toString());
        if (TextForm(native) == path)
            return native;
    }
    return path;
}

namespace {

// A path that the file holds as text is stored exactly as it always was;
// one with escaped bytes also in an exact form beside it.
void WritePath(QSettings& settings, const QString& path)
{
    const QString text = TextForm(path);
    const QString native = text == path ? QString() : NativeForm(path);
    settings.setValue(kPathValue, text);
    if (native.isEmpty())
        settings.remove(kNativePathValue);
    else
        settings.setValue(kNativePathValue, native);
}

// Every checked destination at start: those on a volume mounted now, each
// exactly the folder it was (never a folder above one that is gone). Those
// whose drive is not there (the disk not plugged in) are returned.
QStringList CheckRemembered(CTreeCtrl* destTree, const QStringList& paths)
{
    QStringList missing;
    for (const QString& path : paths) {
        if (!DriveTable::Find(path.at(0))) {
            missing.append(path);
            continue;
        }
        const HTREEITEM item = RevealPath(destTree, path);
        if (item && GetItemPath(destTree, item) == path) {
            destTree->SetCheck(item, true);
            destTree->EnsureVisible(item);  // no destination checked unseen
        }
    }
    return missing;
}

}  // namespace

void StoreRememberedPath(const QString& path)
{
    UserSettings::Update([&](QSettings& settings) { WritePath(settings, path); });
}

std::optional<QStringList> ReadRememberedChecked()
{
    const auto settings = UserSettings::Open();
    if (!settings || settings->status() != QSettings::NoError || !settings->contains(kCheckedValue))
        return std::nullopt;
    const QStringList stored = settings->value(kCheckedValue).toStringList();
    QStringList paths;
    for (const QString& form : stored.mid(0, kMaxChecked)) {
        const QString path = FromNativeForm(form);
        if (path.size() <= kMaxPathLength && IsDriveSpec(path) && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

QHash<QString, QString> ReadRememberedLabels()
{
    QHash<QString, QString> labels;
    const std::optional<QStringList> checked = ReadRememberedChecked();
    const auto settings = UserSettings::Open();
    if (!checked || !settings || settings->status() != QSettings::NoError)
        return labels;
    const QStringList stored = settings->value(kLabelsValue).toStringList();
    for (qsizetype i = 0; i < checked->size() && i < stored.size(); ++i) {
        if (!stored.at(i).isEmpty() && stored.at(i).size() <= kMaxPathLength)
            labels.insert(checked->at(i), stored.at(i));
    }
    return labels;
}

void StoreRememberedDestinations(const QString& selected, const QStringList& checked,
                                 const QHash<QString, QString>& labels)
{
    QStringList forms;
    QStringList labelForms;
    for (const QString& path : checked) {
        const QString form = NativeForm(path);
        if (!form.isEmpty()) {
            forms.append(form);
            labelForms.append(labels.value(path));
        }
    }
    UserSettings::Update([&](QSettings& settings) {
        if (!selected.isEmpty())
            WritePath(settings, selected);
        settings.setValue(kCheckedValue, forms);
        settings.setValue(kLabelsValue, labelForms);
    });
}

bool ReadDayFolders()
{
    const auto settings = UserSettings::Open();
    return settings && settings->status() == QSettings::NoError && settings->value(kDayFoldersValue).toBool();
}

void StoreDayFolders(bool byDay)
{
    UserSettings::Update([&](QSettings& settings) { settings.setValue(kDayFoldersValue, byDay); });
}

void CMainDialog::InitTrees()
{
    // The records of commands killed last time are named before anything
    // reads the history; off this thread, as they may be long.
    QThreadPool::globalInstance()->start([] { CCopyRecord::TakeUpLeftovers(); });
    const QString remembered = ReadRememberedPath();

    CTreeCtrl* destTree = GetTree(IDC_DEST_TREE);
    destTree->SetImageList(&m_imageList);
    const std::optional<QStringList> checked = ReadRememberedChecked();
    if (const HTREEITEM item = BuildPathTree(destTree, remembered)) {
        destTree->Expand(item, TVE_EXPAND);
        if (checked) {
            m_notPluggedIn = CheckRemembered(destTree, *checked);
            m_rememberedLabels = ReadRememberedLabels();
        }
        else
            destTree->SetCheck(item, true);
        destTree->EnsureVisible(item);
        destTree->SelectItem(item);
    }

    DestinationsChanged();  // says which of them is not plugged in
    const QString camera = StartCameraFolder().isEmpty() ? FindCameraFolder() : StartCameraFolder();
    const QString sourcePath = camera.isEmpty() ? kFirstDrive : camera;

    CTreeCtrl* sourceTree = GetTree(IDC_SOURCE_TREE);
    sourceTree->SetImageList(&m_imageList);
    if (const HTREEITEM item = BuildPathTree(sourceTree, sourcePath))
        RefreshFolder(sourceTree, item, sourcePath != kFirstDrive);
}

void SetStartCameraFolder(const QString& camera)
{
    StartCameraFolder() = camera;
}

// Only the name counts: a root entry DCIM that is a file is found too.
QString CameraFolderOn(char letter)
{
    QString camera;
    ForEachEntry(QStringLiteral("%1:\\*").arg(QLatin1Char(letter)), [&](const CFileFind& found) {
        if (found.GetFileName() != QLatin1String("DCIM"))
            return true;
        camera = found.GetFilePath();
        return false;
    });
    return camera;
}

QString FindCameraFolder()
{
    QString camera;
    for (char letter = 'd'; letter <= 'z' && camera.isEmpty(); ++letter)
        camera = CameraFolderOn(letter);
    return camera;
}

void CMainDialog::DrivesChanged()
{
    // Not in the middle of another handler, which may hold items of the trees
    // (a copy runs the event loop for its progress window, a menu its own).
    if (m_handlerDepth > 0) {
        m_drivesChanged = true;
        return;
    }
    RunHandler([this] { OnDrivesChanged(); });
}

void CMainDialog::OnDrivesChanged()
{
    DriveTable::Refresh();
    UpdateDriveItems(GetTree(IDC_DEST_TREE));
    // A remembered destination whose disk is plugged in now is checked again.
    if (!m_notPluggedIn.isEmpty()) {
        m_notPluggedIn = CheckRemembered(GetTree(IDC_DEST_TREE), m_notPluggedIn);
        UpdateDestinationHint();
    }
    CTreeCtrl* sourceTree = GetTree(IDC_SOURCE_TREE);
    const QList<HTREEITEM> added = UpdateDriveItems(sourceTree);

    // A card put in while the source tree shows none (and the user has picked
    // nothing there) opens as at start-up.
    if (added.isEmpty() || !CollectCheckedItems(sourceTree).isEmpty())
        return;
    for (HTREEITEM drive = sourceTree->GetChildItem(TVI_ROOT); drive; drive = sourceTree->GetNextSiblingItem(drive)) {
        const QString text = sourceTree->GetItemText(drive);
        if (text.at(0) >= QLatin1Char('d') && FindItemByPath(sourceTree, text + QStringLiteral("\\DCIM")))
            return;
    }
    for (const HTREEITEM drive : added) {
        const char letter = char(sourceTree->GetItemText(drive).at(0).unicode());
        if (letter < 'd')
            continue;
        const QString camera = CameraFolderOn(letter);
        if (camera.isEmpty())
            continue;
        if (const HTREEITEM item = BuildPathTree(sourceTree, camera))
            RefreshFolder(sourceTree, item, true);
        return;
    }
}

void CMainDialog::OnCancel()
{
    CTreeCtrl* destTree = GetTree(IDC_DEST_TREE);
    QStringList checked;
    QHash<QString, QString> labels;
    for (HTREEITEM item : CollectCheckedItems(destTree)) {
        checked.append(GetItemPath(destTree, item));
        if (const Drive* drive = DriveTable::Find(checked.last().at(0)); drive && !drive->label.isEmpty())
            labels.insert(checked.last(), drive->label);
    }
    // A disk not plugged in this time stays one of the set.
    for (const QString& path : std::as_const(m_notPluggedIn)) {
        if (!checked.contains(path)) {
            checked.append(path);
            labels.insert(path, m_rememberedLabels.value(path));
        }
    }
    const HTREEITEM selected = destTree->GetSelectedItem();
    if (selected || !checked.isEmpty())
        StoreRememberedDestinations(selected ? GetItemPath(destTree, selected) : QString(), checked, labels);
    EndDialog(IDCANCEL);
}
