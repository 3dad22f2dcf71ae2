#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QWidget>

#include "toolkit/ToolKitRecord.h"

class QLabel;
class QScrollArea;
class ToolKitItemWidget;
class ToolKitManagerWidget;

// The toolkit cards in a three-column grid. A load reads the list shipped in
// the application folder at once and, 50 ms later, the maker's list (fetched
// once and cached in the update folder); every description a list names
// becomes a record and a card.
class ToolKitListWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ToolKitListWidget(QWidget *parent = nullptr);

    void layoutWidgets();
    void layoutCards();
    void updateStyleSheet();
    void retranslateUi();

    void loadToolkits();
    void fetchListFile();
    void parseListFile(const QString &path);
    void parseToolkitFile(const QString &path);
    QString httpGet(const QString &url);
    void refreshCards();
    ToolKitItemWidget *addCard(const QSharedPointer<ToolKitRecord> &record);

    // The maker's list of toolkits on the configured web server.
    static QString serverListUrl();
    // The cached copy of the maker's list, deleted by "Flush"; "" when the
    // update folder cannot be made.
    static QString cachedListPath();
    // The update folder's "toolkits" folder, where downloaded descriptions and
    // the cards' icons are cached; "" when it cannot be made (logged).
    static QString descriptionCacheFolder();

    const QList<QSharedPointer<ToolKitRecord>> &records() const { return m_records; }
    const QList<ToolKitItemWidget *> &cards() const { return m_cards; }
    QLabel *emptyHint() const { return m_hint; }
    QWidget *contentWidget() const { return m_content; }
    // True from the start of a load until its second phase has run.
    bool isLoading() const { return m_loading; }

signals:
    // Emitted after the second phase of a load has shown all records.
    void loadFinished();

public slots:
    void load_timerout_slots();
    void OpenUrl_slots(const QString &link);

private:
    void parseList(const QByteArray &bytes);
    void parseToolkit(const QByteArray &bytes, const QString &source);

    QWidget *m_background = nullptr;
    QList<QSharedPointer<ToolKitRecord>> m_records;
    QScrollArea *m_scrollArea = nullptr;
    QWidget *m_content = nullptr;
    QList<ToolKitItemWidget *> m_cards;
    QLabel *m_hint = nullptr;
    QWidget *m_owner = nullptr;
    // The server fetch waits in a local event loop; a load asked for meanwhile
    // runs once the current one has ended instead of nesting inside it.
    bool m_loading = false;
    bool m_reloadPending = false;
};
