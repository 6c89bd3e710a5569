#include "app/CommandLine.h"

#include "app/Startup.h"
#include "filesystem/FileSystem.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

QString HelpText(const QCommandLineParser& parser, const QString& program)
{
    // Qt's usage line names the program only once an application object
    // exists; this one is written before there is one.
    //: %1 is the command that started the program. [card...] is written as in the list of arguments.
    return QCoreApplication::translate("CommandLine", "Usage: %1 [options] [card...]").arg(program)
        + QLatin1Char('\n') + parser.helpText().section(QLatin1Char('\n'), 1);
}

QString VersionText()
{
    const QStringList lines{
        QStringLiteral("Tollivander " TOLLIVANDER_VERSION),
        QCoreApplication::translate("CommandLine", "Copyright (C) 2026 kestu"),
        QCoreApplication::translate("CommandLine",
                                    "License GPLv3+: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>."),
        QCoreApplication::translate("CommandLine", "This is free software: you are free to change and redistribute it."),
        QCoreApplication::translate("CommandLine", "There is NO WARRANTY, to the extent permitted by law."),
    };
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

}  // namespace

CommandLine ParseCommandLine(const QStringList& arguments)
{
    const QString program =
        arguments.isEmpty() ? QStringLiteral("tollivander") : QFileInfo(arguments.first()).fileName();
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QCoreApplication::translate("CommandLine", "Copies the pictures of a camera's memory card into folders."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QCoreApplication::translate("CommandLine", "Shows this help and exits."));
    const QCommandLineOption version(
        QStringLiteral("version"), QCoreApplication::translate("CommandLine", "Shows the version and licence and exits."));
    parser.addOption(help);
    parser.addOption(version);
    parser.addPositionalArgument(
        //: The arguments' name in the list of arguments, as in [card...].
        QCoreApplication::translate("CommandLine", "card"),
        QCoreApplication::translate("CommandLine",
                                    "A camera card to open on instead of the first one found: its mount point, a "
                                    "folder on it, or a file:// URI of either."),
        //: The arguments' place in the usage line, written as there.
        QCoreApplication::translate("CommandLine", "[card...]"));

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
    //: %1 is the command that started the program, %2 the folder or URI given to it.
    return QCoreApplication::translate("CommandLine", "%1: %2 is on no camera card, so the window opens as without it")
               .arg(program, argument)
        + QLatin1Char('\n');
}
