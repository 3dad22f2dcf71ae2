#pragma once

#include "widgets/MyTableItemWidget.h"

#include <QString>

class QLabel;
struct RecentProjectItem;

namespace MyQtCustom {
class BgIconButton;
}

// One row of the start page's project library: thumbnail, name and last
// save date of a RecentProjectItem, opened by a click and deleted by its
// close button.
class ProjectItemWidget : public MyTableItemWidget
{
    Q_OBJECT

public:
    explicit ProjectItemWidget(QWidget *parent = nullptr);

    void setHighlighted(bool on) override;
    void Layout() override;
    void loadSkin() override;
    void FlushText() override;
    void updateStatus() override;

    RecentProjectItem *entry() const;
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QWidget *thumbnail() const { return m_thumbnail; }
    MyQtCustom::BgIconButton *closeButton() const { return m_closeButton; }

signals:
    void openitem(QString path);
    void deleteitem(ProjectItemWidget *row);

public slots:
    void closeButton_slots();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void showThumbnail(const QString &iconData);

    QWidget *m_background = nullptr;
    QWidget *m_thumbnailFrame = nullptr;
    QWidget *m_thumbnail = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    MyQtCustom::BgIconButton *m_closeButton = nullptr;
    // The entry whose picture the thumbnail shows, so scrolling does not
    // decode it again.
    RecentProjectItem *m_shownEntry = nullptr;
};
