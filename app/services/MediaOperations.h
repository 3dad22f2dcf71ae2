#pragma once

#include <QString>

// The media and subtitle operations of the open project, as the panels below
// the media layer (timeline, tool bar, player) call them.
class MediaOperations
{
public:
    virtual ~MediaOperations() = default;

    // An empty path asks the user for a file first.
    virtual void importMedia(const QString &path) = 0;
    virtual void importSubtitle(const QString &path) = 0;
    virtual void generateSubtitleAI() = 0;
    virtual void translateSubtitleAI(const QString &language) = 0;

    // The project's picture size: the probed size of the imported media,
    // 1920 x 1080 before any import.
    virtual int videoWidth() const = 0;
    virtual int videoHeight() const = 0;
};
