/*
 * Keeps the window system's options out of the way of a program that reads its own command line.
 * One function declares them on a parser as hidden options, the other drops them from a plain
 * argument list. Both work from the same two tables, so a name added there reaches both.
 */
#include "WindowSystemOptions.h"

#include <QCommandLineParser>

namespace WindowSystemOptions {

namespace {
const char *const WithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",       "display",
                                 "geometry", "qwindowgeometry",    "qwindowicon",   "qwindowtitle", "title",
                                 "style",    "stylesheet",         "session",       "qmljsdebugger"};
const char *const WithoutValue[] = {"reverse", "widgetcount", "nograb", "dograb", "sync"};
} // namespace

QStringList without(const QStringList &arguments, const QStringList &ours) {
    QStringList kept;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (!a.startsWith(u'-') || ours.contains(a)) {
            kept.append(a);
            continue;
        }
        // One dash or two is the same here. A lone "-" leaves an empty name, which is in neither
        // table, so it is kept.
        QString name = a.mid(a.startsWith(QLatin1String("--")) ? 2 : 1);
        const qsizetype equals = name.indexOf(u'=');
        const bool inlineValue = equals >= 0;
        if (inlineValue)
            name.truncate(equals);
        bool known = false;
        for (const char *option : WithValue)
            if (name == QLatin1String(option)) {
                known = true;
                // "-platform offscreen" drops two arguments, "--geometry=+0+0" one. When the value
                // is absent because the option stands last, the loop simply ends.
                if (!inlineValue)
                    ++i; // its value
            }
        for (const char *option : WithoutValue)
            if (!inlineValue && name == QLatin1String(option))
                known = true;
        if (!known)
            kept.append(a);
    }
    return kept;
}

void addTo(QCommandLineParser &parser) {
    // Otherwise the parser would read "-platform" as the one-letter options p, l, a and so on. The
    // mode holds for the program's own options too.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    for (const char *name : WithValue) {
        QCommandLineOption option(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    for (const char *name : WithoutValue) {
        QCommandLineOption option(QString::fromLatin1(name));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
}

} // namespace WindowSystemOptions
