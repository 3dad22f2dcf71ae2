#pragma once

#include <QString>
#include <QStringList>

// The helper's command line:
//   --action bcutasr|jianyingasr --input <WAV> --output <SRT>
//   --action srttranlate --translator bing|goole --language <code>
//            --input <SRT> --output <JSON>
class HelperCommandLine
{
public:
    enum class Task { Recognition, Translation };

    // `arguments` excludes the program name. Returns false with a message on a usage error.
    bool parse(const QStringList &arguments, QString *error);
    static QString usage();

    Task task = Task::Recognition;
    QString action;
    QString translator;
    QString language;
    QString input;
    QString output;
};
