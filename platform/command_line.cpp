#include "platform/command_line.h"

#include <QCommandLineParser>
#include <QRegularExpression>
#include <cstdio>

#include "platform/resource_module.h"

namespace {

// Qt's own options, which QGuiApplication and QApplication take from the command line later:
// known here, so that they pass, and hidden from the help, which names them once.
constexpr const char* kQtOptionsWithValue[] = {
    "platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry", "qwindowicon",
    "qwindowtitle", "display", "geometry", "style", "stylesheet", "session", "name", "title",
    "qmljsdebugger", "qwindowscreen"};
constexpr const char* kQtFlags[] = {"reverse", "widgetcount", "nograb", "dograb", "sync", "visual"};

std::string g_scene;

}  // namespace

int AnswerCommandLine(int argc, char* argv[]) {
    if (argc < 2) return -1;  // the usual start costs nothing here
    const VersionInfo* info = AfxGetResourceHandle()->version;
    const QString version = QString::fromLatin1(info != nullptr ? info->version : "");
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    // "-platform wayland" as Qt writes its options; "--platform" works as well.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(QStringLiteral(
        "The Ovix calculator window: the VRML Viewpoint line of a camera from its position, the\n"
        "point it looks at and its up direction. ovix-cli is the same calculator for scripts.\n"
        "F3 opens the Preview, the picture of the camera; given a VRML97 or X3D FILE, the\n"
        "Preview opens with it at the start.\n"
        "Qt's own options (-platform, -style, -display, -geometry...) are taken as usual."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption versionOption = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("A VRML97 or X3D scene for the Preview."),
                                 QStringLiteral("[FILE]"));
    for (const char* name : kQtOptionsWithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char* name : kQtFlags) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    const auto refuse = [](const QString& why) {
        std::fprintf(stderr, "ovix: %s\nTry 'ovix --help' for more information.\n", why.toLocal8Bit().constData());
        return 2;
    };
    if (!parser.parse(arguments)) return refuse(parser.errorText());
    // --help-all, which Qt adds beside --help, would list Qt's options: the description names them.
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // Without an application object the help cannot know the program's name.
        QString text = parser.helpText();
        text.replace(QRegularExpression(QStringLiteral("^Usage: \\S+")), QStringLiteral("Usage: ovix"));
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    if (parser.isSet(versionOption)) {
        std::printf("ovix %s\n", version.toLatin1().constData());
        return std::fflush(stdout) == 0 ? 0 : 2;
    }
    const QStringList files = parser.positionalArguments();
    if (files.size() > 1) return refuse(QStringLiteral("unexpected argument '%1'").arg(files.at(1)));
    // As given: the Preview names a file it cannot read in its own words.
    if (!files.isEmpty()) g_scene = files.front().toLocal8Bit().toStdString();
    return -1;
}

const std::string& CommandLineScene() { return g_scene; }
