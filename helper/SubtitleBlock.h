#pragma once

#include <QString>
#include <QVector>

// One numbered subtitle block with its times in milliseconds.
struct SubtitleBlock
{
    int number = 0;
    qint64 startMs = 0;
    qint64 endMs = 0;
    QString text;
};

using SubtitleBlockList = QVector<SubtitleBlock>;
