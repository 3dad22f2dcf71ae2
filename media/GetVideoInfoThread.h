#pragma once

#include "engine/VACoderINFO.h"

#include <QString>
#include <QThread>

#include <atomic>

// Probes one media file for an import on its own thread: its description and
// first frame, its sound as a waveform picture and a strip of thumbnails, all
// written into the project's "project" folder under the media's fingerprint,
// so that importing the same file again reuses the pictures.
class GetVideoInfoThread : public QThread
{
    Q_OBJECT

public:
    explicit GetVideoInfoThread(QObject *parent = nullptr);

    // Set before start().
    QString m_mediaFile;
    QString m_projectFolder;

    // Read by the importer after finished().
    QString m_thumbName;
    MyUtilsDecoder::VACoderINFO m_info;
    int m_result = 0;
    // The first of the clip's pictures that could not be written, and why;
    // empty when all of them were. Whether a disk without room was why.
    QString m_pictureFailure;
    bool m_pictureFailureForRoom = false;

    // Read by the importer's timer while the thread runs; 0..10000 each.
    std::atomic<int> m_infoProgress{0};
    std::atomic<int> m_waveProgress{0};
    std::atomic<int> m_thumbProgress{0};

protected:
    void run() override;
};
