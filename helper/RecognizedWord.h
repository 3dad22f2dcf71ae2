#pragma once

#include <QString>
#include <QVector>

// One word the recogniser heard, with its times in milliseconds.
struct RecognizedWord
{
    QString text;
    qint64 startMs = 0;
    qint64 endMs = 0;
};

using RecognizedWordList = QVector<RecognizedWord>;
