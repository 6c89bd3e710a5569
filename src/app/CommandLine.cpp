#include "app/CommandLine.h"

#include "app/Startup.h"
#include "filesystem/FileSystem.h"

#include <QCommandLineParser>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString HelpText(const QCommandLineParser& parser, const QString& program)
{
    // Qt's usage line names the program only once an application object
    // exists; this one is written before there is one.
    return QStringLiteral("Usage: %1 [options] [card...]\n").arg(program)
        + parser.helpText().section(QLatin1Char('\n'), 1);
}

QString VersionText()
{
    return QStringLiteral("Tollivander " TOLLIVANDER_VERSION "\n"
                          "Copyright (C) 2026 kestu\n"
                          "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n");
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tollivander") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Copies the pictures of a camera's memory card into folders."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help and exits."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Shows the version and licence and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        QStringLiteral("card"),
        QStringLiteral("A camera card to open on instead of the first one found: its mount point, a folder on it, "
                       "or a file:// URI of either."),
        QStringLiteral("[card...]"));

    CommandLine result;
    if (!parser.parse(arguments)) {
        result.exitStatus = 2;
        result.errors = program + QStringLiteral(": ") + parser.errorText() + QLatin1Char('\n')
            + HelpText(parser, program);
    } else if (parser.isSet(help)) {
        result.exitStatus = 0;
        result.output = HelpText(parser, program);
    } else if (parser.isSet(version)) {
        result.exitStatus = 0;
        result.output = VersionText();
    } else {
        result.cards = parser.positionalArguments();
    }
    return result;
}

QString CameraFolderNamedBy(const QString& argument)
{
    QByteArray native;
    if (argument.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(argument, QUrl::StrictMode);
        if (!url.isValid() || !(url.host().isEmpty() || url.host() == QLatin1String("localhost")))
            return QString();
        // Taken from the encoded form, so a name that is no UTF-8 keeps its
        // bytes.
        native = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    } else {
        native = QFile::encodeName(argument);
    }
    if (native.isEmpty())
        return QString();
    const QString item = Fs::ToItemPath(native);
    if (item.isEmpty() || item.at(0) < QLatin1Char('d'))
        return QString();
    return CameraFolderOn(char(item.at(0).unicode()));
}

QString NoCardMessage(const QString& program, const QString& argument)
{
    return QStringLiteral("%1: %2 is on no camera card, so the window opens as without it\n").arg(program, argument);
}
