/*
 * Parses "--name value" pairs into public fields, then decides the task from --action and checks
 * the options that task needs. Recognition needs only --input and --output. Translation also needs
 * --translator and --language. usage() shows the accepted forms.
 */
#include "helper/HelperCommandLine.h"

#include <QMap>

QString HelperCommandLine::usage()
{
    return QStringLiteral(
        "usage: edgetts --action bcutasr|jianyingasr --input <WAV> --output <SRT>\n"
        "       edgetts --action srttranlate --translator bing|goole --language <code>"
        " --input <SRT> --output <JSON>\n");
}

bool HelperCommandLine::parse(const QStringList &arguments, QString *error)
{
    static const QStringList known{QStringLiteral("--action"), QStringLiteral("--translator"),
                                   QStringLiteral("--language"), QStringLiteral("--input"),
                                   QStringLiteral("--output")};
    QMap<QString, QString> values;
    // Arguments are read strictly in pairs, so a value starting with "--" is still taken as a
    // value.
    for (int i = 0; i < arguments.size(); i += 2) {
        const QString &name = arguments.at(i);
        if (!known.contains(name)) {
            *error = QStringLiteral("unknown argument \"%1\"").arg(name);
            return false;
        }
        if (i + 1 >= arguments.size()) {
            *error = QStringLiteral("the option %1 needs a value").arg(name);
            return false;
        }
        // A repeated option is refused, not overwritten.
        if (values.contains(name)) {
            *error = QStringLiteral("the option %1 is given twice").arg(name);
            return false;
        }
        values.insert(name, arguments.at(i + 1));
    }

    // An absent option reads as an empty string.
    action = values.value(QStringLiteral("--action"));
    translator = values.value(QStringLiteral("--translator"));
    language = values.value(QStringLiteral("--language"));
    input = values.value(QStringLiteral("--input"));
    output = values.value(QStringLiteral("--output"));

    QStringList needed{QStringLiteral("--input"), QStringLiteral("--output")};
    if (action == QLatin1String("bcutasr") || action == QLatin1String("jianyingasr")) {
        task = Task::Recognition;
    } else if (action == QLatin1String("srttranlate")) {
        task = Task::Translation;
        needed << QStringLiteral("--translator") << QStringLiteral("--language");
        // The translator is checked only if one was given; a missing one is reported by the loop
        // below.
        if (values.contains(QStringLiteral("--translator")) &&
            translator != QLatin1String("bing") && translator != QLatin1String("goole")) {
            *error = QStringLiteral("unknown translator \"%1\"").arg(translator);
            return false;
        }
    } else {
        *error = action.isEmpty() ? QStringLiteral("the option --action is missing")
                                  : QStringLiteral("unknown action \"%1\"").arg(action);
        return false;
    }
    // Required options are checked only after the action has chosen the list.
    for (const QString &name : qAsConst(needed)) {
        if (!values.contains(name)) {
            *error = QStringLiteral("the option %1 is missing").arg(name);
            return false;
        }
    }
    // An option that is present but has an empty path is refused as well.
    for (const QString &name : {QStringLiteral("--input"), QStringLiteral("--output")}) {
        if (values.value(name).isEmpty()) {
            *error = QStringLiteral("the option %1 needs a path").arg(name);
            return false;
        }
    }
    return true;
}
