#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class QTimer;

// A strip of thumbnails of a clip, loaded one tile per 50 ms timer tick so a
// long clip does not stall the interface. Tile i shows the stored thumbnail
// nearest to the clip time under it.
class ShowVThumbsWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ShowVThumbsWidget(QWidget *parent);

    // Reads folder + "/config"; false when the file is missing or gives a
    // size or interval below 1, which no strip can be laid out from.
    bool setThumbFolder(const QString &folder);
    void startLoading();
    // Stops a running load and hides every tile.
    void clearTiles();

    // The thumbnail time (whole seconds) of tile i, for a strip of
    // `stripWidth` px with tiles `tileWidth` px wide.
    static int tileTime(int i, int tileWidth, int stripWidth, int durationSeconds, int startSeconds,
                        int secondSpec);
    // Tile width for the strip's height; 0 when the stored size gives none.
    int tileWidth() const;

    QList<QWidget *> tiles;
    QString thumbFolder;
    int startSeconds = 0;
    int durationSeconds = 0;
    int secondSpec = 5;
    int imgWidth = 100;
    int imgHeight = 100;
    int thumbCount = 100;
    QTimer *m_timer = nullptr;
    int nextTile = 0;

public slots:
    void m_timer_slots();
};
