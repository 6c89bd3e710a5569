#include "TestSupport.h"

#include "copy/DriveTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

DriveFixture::DriveFixture(std::initializer_list<char> letters)
{
    QList<Drive> drives;
    for (char letter : letters) {
        QDir(m_dir.path()).mkpath(QString(QLatin1Char(letter)));
        drives.append({letter, QFile::encodeName(native(letter)), DRIVE_FIXED});
    }
    DriveTable::SetDrives(drives);
}

DriveFixture::~DriveFixture()
{
    DriveTable::SetDrives({});
}

QString DriveFixture::native(char letter, const QString& relative) const
{
    QString path = m_dir.path() + QLatin1Char('/') + QLatin1Char(letter);
    if (!relative.isEmpty())
        path += QLatin1Char('/') + relative;
    return path;
}

bool DriveFixture::makeDir(char letter, const QString& relative) const
{
    return QDir().mkpath(native(letter, relative));
}

bool DriveFixture::makeFile(char letter, const QString& relative, const QByteArray& content) const
{
    const QString path = native(letter, relative);
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray DriveFixture::read(char letter, const QString& relative) const
{
    QFile file(native(letter, relative));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool DriveFixture::exists(char letter, const QString& relative) const
{
    return QFileInfo::exists(native(letter, relative)) || QFileInfo(native(letter, relative)).isSymLink();
}

QStringList DriveFixture::list(char letter, const QString& relative) const
{
    QStringList names = QDir(native(letter, relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                                 | QDir::NoDotAndDotDot);
    names.sort();
    return names;
}

MessageBoxRecorder::MessageBoxRecorder()
{
    SetMessageBoxHook([this](const MessageBoxRequest& request) {
        m_requests.append(request);
        if (!m_answers.empty()) {
            const int reply = m_answers.front();
            m_answers.pop_front();
            return reply;
        }
        return (request.type & MB_TYPEMASK) == MB_YESNO ? int(IDYES) : 1;
    });
}

MessageBoxRecorder::~MessageBoxRecorder()
{
    SetMessageBoxHook({});
}

QStringList MessageBoxRecorder::texts() const
{
    QStringList result;
    for (const MessageBoxRequest& request : m_requests)
        result.append(request.text);
    return result;
}

ConfigFixture::ConfigFixture()
    : m_saved(qgetenv("XDG_CONFIG_HOME")), m_hadValue(qEnvironmentVariableIsSet("XDG_CONFIG_HOME"))
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_dir.path()));
}

ConfigFixture::~ConfigFixture()
{
    if (m_hadValue)
        qputenv("XDG_CONFIG_HOME", m_saved);
    else
        qunsetenv("XDG_CONFIG_HOME");
}

QString ConfigFixture::settingsFile() const
{
    return m_dir.path() + QStringLiteral("/kestu/Tollivander.conf");
}

namespace TreeProbe {

QList<HTREEITEM> Children(CTreeCtrl* tree, HTREEITEM item)
{
    QList<HTREEITEM> children;
    for (HTREEITEM child = tree->GetChildItem(item); child; child = tree->GetNextSiblingItem(child))
        children.append(child);
    return children;
}

QList<HTREEITEM> AllItems(CTreeCtrl* tree, HTREEITEM from)
{
    QList<HTREEITEM> items;
    for (HTREEITEM child : Children(tree, from)) {
        items.append(child);
        items += AllItems(tree, child);
    }
    return items;
}

QStringList Texts(CTreeCtrl* tree, const QList<HTREEITEM>& items)
{
    QStringList texts;
    for (HTREEITEM item : items)
        texts.append(tree->GetItemText(item));
    return texts;
}

int Image(CTreeCtrl* tree, HTREEITEM item)
{
    int image = -1;
    int selected = -2;
    tree->GetItemImage(item, image, selected);
    return image == selected ? image : -1;
}

}  // namespace TreeProbe
