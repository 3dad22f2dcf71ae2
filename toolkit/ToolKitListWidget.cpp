/*
 * Builds the toolkit page's grid of cards from a list file and the toolkit descriptions it names.
 * The list comes from a cached copy, else from the server, else from the bundled data folder. Each
 * entry is either a local static description or an http(s) address whose description is fetched
 * once and cached. Records that pass the checks become ToolKitItemWidget cards, three per row,
 * inside a scroll area. loadToolkits shows the static list first and runs the network part from a
 * timer; a reload asked for meanwhile waits until that finishes.
 */
#include "toolkit/ToolKitListWidget.h"

#include "common/OutsideXml.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "toolkit/ToolKitItemWidget.h"
#include "toolkit/ToolKitManagerWidget.h"
#include "toolkit/ToolKitXml.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

using MyQtCustom::UiScale;

namespace {

// Unscaled pixel sizes that UiScale::scaled converts; a row step of 185 leaves 20 pixels between
// cards 165 high.
const int kCardWidth = 310;
const int kCardHeight = 165;
const int kRowStep = 185;
const int kColumns = 3;

QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Sets only the Window brush, which shows because the scroll area and content fill their
// background.
void setWindowColour(QWidget *widget, const QString &colour)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, QColor(colour));
    widget->setPalette(palette);
}

// The bytes of a list or description file that passed the size and nesting
// checks. A cached copy that fails them is deleted, so that the next load
// fetches it again instead of refusing it at every start.
bool readCheckedFile(const QString &path, QByteArray *bytes)
{
    // A missing file is refused silently; only a file that exists but fails the checks is
    // reported.
    if (path.isEmpty() || !QFileInfo::exists(path))
        return false;
    QString error;
    if (OutsideXml::readFile(path, bytes, &error))
        return true;
    qWarning() << "toolkit: file" << path << "refused:" << error;
    // Only copies under the update folder are deleted; bundled files under the program folder are
    // refused but kept. The added "/" stops a sibling folder with the same prefix from matching.
    const QString cacheFolder = MyQtCustom::QCommonUtils::GetUpdateTempFolder();
    if (!cacheFolder.isEmpty() && QFileInfo(path).absoluteFilePath().startsWith(cacheFolder + "/"))
        QFile::remove(path);
    return false;
}

// Whether a downloaded text may be cached: the same checks as on reading.
bool isCacheable(const QString &text, const QString &url)
{
    QString error;
    if (OutsideXml::checkLimits(text.toUtf8(), &error))
        return true;
    qWarning() << "toolkit: download of" << url << "refused:" << error;
    return false;
}

// Written as UTF-8 under a temporary name, then renamed into place.
bool writeUtf8(const QString &path, const QString &text)
{
    return MyQtCustom::QCommonUtils::WriteAllToFile(path, text);
}

} // namespace

// The parent is kept as m_owner so the hint link can reach the owning page.
ToolKitListWidget::ToolKitListWidget(QWidget *parent) : QWidget(parent), m_owner(parent)
{
    m_background = new QWidget(this);
    m_scrollArea = new QScrollArea(this);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->setAutoFillBackground(true);
    m_scrollArea->verticalScrollBar()->hide();
    m_scrollArea->horizontalScrollBar()->hide();
    // A zero height keeps the hidden horizontal bar from taking any room in the viewport.
    m_scrollArea->horizontalScrollBar()->setFixedHeight(0);
    m_content = new QWidget;
    m_content->setAutoFillBackground(true);
    m_scrollArea->setWidget(m_content);
    m_hint = new QLabel(this);
    m_hint->setTextFormat(Qt::RichText);
    m_hint->hide();
    // The hint holds one link, so any activation means refresh.
    connect(m_hint, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));
}

QString ToolKitListWidget::serverListUrl()
{
    return MyQtCustom::QCommonUtils::GetWebServerBaseUrl() +
           "/apps/toolkits_configs/HC-mac/toolkits.xml";
}

QString ToolKitListWidget::cachedListPath()
{
    return MyQtCustom::QCommonUtils::PathInFolder(MyQtCustom::QCommonUtils::GetUpdateTempFolder(),
                                                  "toolkits.xml");
}

QString ToolKitListWidget::descriptionCacheFolder()
{
    // Only inside an update folder: when that cannot be made, its own report says why.
    if (MyQtCustom::QCommonUtils::GetUpdateTempFolder().isEmpty())
        return QString();
    return MyQtCustom::QCommonUtils::GetMainTempFolder("upgrade/toolkits");
}

void ToolKitListWidget::layoutWidgets()
{
    m_background->setGeometry(0, 0, width(), height());
    m_scrollArea->setGeometry(0, 1, width(), height() - 2);
    m_content->setGeometry(0, 0, m_scrollArea->width(), m_scrollArea->height());
    m_hint->setGeometry(UiScale::scaled(10), height() / 2 - UiScale::scaled(40),
                        width() - UiScale::scaled(20), UiScale::scaled(40));
    layoutCards();
    for (ToolKitItemWidget *card : qAsConst(m_cards))
        card->layoutWidgets();
}

void ToolKitListWidget::layoutCards()
{
    const int cardWidth = UiScale::scaled(kCardWidth);
    const int margin = UiScale::scaled(30);
    // Half the spare width goes between neighbouring columns. For example, at scale 1 and width
    // 1050: spare 1050 - 60 - 930 = 60, step 30 + 310 = 340, so cards sit at 30, 370 and 710, and
    // the last one ends 30 from the right edge.
    const int columnStep = (width() - 2 * margin - kColumns * cardWidth) / 2 + cardWidth;
    for (int i = 0; i < m_cards.size(); ++i) {
        ToolKitItemWidget *card = m_cards.at(i);
        const int column = i % kColumns;
        const int row = i / kColumns;
        card->setGeometry(margin + column * columnStep,
                          UiScale::scaled(10) + row * UiScale::scaled(kRowStep), cardWidth,
                          UiScale::scaled(kCardHeight));
        card->layoutWidgets();
        card->updateContent();
    }

    // Rounds up, so 7 cards make 3 rows and a content height of 555 at scale 1.
    const int rows = (m_cards.size() + kColumns - 1) / kColumns;
    const int contentHeight = UiScale::scaled(kRowStep) * rows;
    QScrollBar *vertical = m_scrollArea->verticalScrollBar();
    vertical->hide();
    // The content is never shorter than the viewport, so its background always fills the area; the
    // scroll bar shows once the rows reach the viewport height.
    if (contentHeight >= m_scrollArea->height())
        vertical->show();
    m_content->setGeometry(0, 0, m_scrollArea->width(),
                           qMax(contentHeight, m_scrollArea->height()));
    m_content->show();
    m_scrollArea->horizontalScrollBar()->setFixedSize(0, 0);
    m_scrollArea->horizontalScrollBar()->hide();
}

void ToolKitListWidget::updateStyleSheet()
{
    m_background->setStyleSheet("QWidget{border: 0px solid " + skin("main", "linecolor") +
                                "; border-left:none;border-right:none;border-radius: "
                                "0px;background-color:" +
                                skin("main", "bgcolor") + ";}");
    setWindowColour(m_content, skin("main", "bgcolor"));
    setWindowColour(m_scrollArea, skin("main", "bgcolor"));
    m_scrollArea->verticalScrollBar()->setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQScrollBarQSS("vertical", 10, "QScrollBar"));
}

void ToolKitListWidget::retranslateUi()
{
    for (ToolKitItemWidget *card : qAsConst(m_cards))
        card->updateContent();
    const QString style =
        "font-size:" + QString::number(UiScale::scaled(14)) + "px;font-style:normal;";
    m_hint->setText("<i style=\"color:" + skin("main", "txtcolor") + ";" + style + "\">" +
                    tr("No items are displayed, please right-click or ") + "<a style=\"color:" +
                    skin("linkButton", "txtcolor") + ";" + style + "\" href=\"reflush\"> " +
                    tr("click here") + " </a>" + tr(" to refresh") + "</i>");
    m_hint->setAlignment(Qt::AlignCenter);
}

void ToolKitListWidget::loadToolkits()
{
    // A call made while loading is only remembered and run once load_timerout_slots ends.
    if (m_loading) {
        m_reloadPending = true;
        return;
    }
    m_loading = true;
    // Cards are deleted later rather than at once. Records are cleared so that duplicate checks in
    // this load start empty.
    for (ToolKitItemWidget *card : qAsConst(m_cards))
        card->deleteLater();
    m_cards.clear();
    m_records.clear();

    // The static list is parsed at once, so its cards show before the server is asked for
    // anything.
    const QString staticList = g_AppDirPath + "/data/toolkits_static_list.xml";
    if (QFileInfo::exists(staticList))
        parseListFile(staticList);
    refreshCards();
    m_hint->hide();
    // The fetch runs from the event loop after 50 ms, once the static cards have been laid out.
    QTimer::singleShot(50, this, SLOT(load_timerout_slots()));
}

void ToolKitListWidget::load_timerout_slots()
{
    fetchListFile();
    refreshCards();
    m_loading = false;
    emit loadFinished();
    if (m_reloadPending) {
        m_reloadPending = false;
        // Deferred with a zero timer so the reload starts after loadFinished handlers return and
        // m_loading is false.
        QTimer::singleShot(0, this, [this] { loadToolkits(); });
    }
}

void ToolKitListWidget::fetchListFile()
{
    // Without the update folder the list fetched is shown, not cached.
    QString path = cachedListPath();
    // The server is asked only when no cached list exists. A cached list is used until
    // readCheckedFile deletes it for failing the checks. A fetched text must name the ToolKits
    // list, in any letter case.
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        const QString text = httpGet(serverListUrl());
        if (!text.isEmpty() && text.contains("List Name=\"ToolKits\"", Qt::CaseInsensitive) &&
            isCacheable(text, serverListUrl())) {
            if (path.isEmpty()) {
                parseList(text.toUtf8());
                return;
            }
            if (!writeUtf8(path, text))
                qWarning() << "toolkit: cannot write" << path;
        }
    }
    // When the fetch failed or its copy could not be written, the bundled list is read instead.
    if (path.isEmpty() || !QFileInfo::exists(path))
        path = g_AppDirPath + "/data/toolkits.xml";
    parseListFile(path);
}

void ToolKitListWidget::parseListFile(const QString &path)
{
    QByteArray bytes;
    if (readCheckedFile(path, &bytes))
        parseList(bytes);
}

void ToolKitListWidget::parseList(const QByteArray &bytes)
{
    QStringList entries;
    if (!ToolKitXml::readList(bytes, &entries, nullptr))
        return;
    for (const QString &text : qAsConst(entries)) {
        // Static entries name description files in the program's data folder, so they must be bare
        // safe names before being joined to that path.
        if (text.startsWith("toolkits_static", Qt::CaseInsensitive)) {
            if (ToolKitRecord::isSafeName(text))
                parseToolkitFile(g_AppDirPath + "/data/" + text);
            else
                qWarning() << "toolkit: list entry is no file name:" << text;
            continue;
        }
        const QUrl url(text, QUrl::TolerantMode);
        const QString fileName = QFileInfo(text).fileName();
        const QString scheme = url.scheme().toLower();
        // The address's last segment becomes the cache file name, so it must be a safe name. Two
        // addresses ending in the same name share one cache file.
        if ((scheme != "http" && scheme != "https") || !ToolKitRecord::isSafeName(fileName)) {
            qWarning() << "toolkit: list entry is no description address:" << text;
            continue;
        }
        // Without the cache folder the description fetched is shown, not cached.
        const QString cachePath =
            MyQtCustom::QCommonUtils::PathInFolder(descriptionCacheFolder(), fileName);
        if (cachePath.isEmpty() || !QFileInfo::exists(cachePath)) {
            const QString description = httpGet(text);
            // A fetched text counts as a description only if it holds the company tag.
            if (!description.isEmpty() && description.contains("<PRODUCTINFO_COMPANY>") &&
                isCacheable(description, text)) {
                if (cachePath.isEmpty()) {
                    parseToolkit(description.toUtf8(), text);
                    continue;
                }
                // A failed write is not reported here; the read below then finds no file, and the
                // toolkit is left out of this load.
                writeUtf8(cachePath, description);
            }
        }
        parseToolkitFile(cachePath);
    }
}

void ToolKitListWidget::parseToolkitFile(const QString &path)
{
    QByteArray bytes;
    if (readCheckedFile(path, &bytes))
        parseToolkit(bytes, path);
}

void ToolKitListWidget::parseToolkit(const QByteArray &bytes, const QString &source)
{
    auto record = QSharedPointer<ToolKitRecord>::create();
    if (!ToolKitXml::readDescription(bytes, record.data(), nullptr))
        return;
    // A record needs a title and path fields that pass checkPathFields.
    if (record->Title.isEmpty())
        return;
    QString error;
    if (!record->checkPathFields(&error)) {
        qWarning() << "toolkit: description" << source << "refused:" << error;
        return;
    }
    // The first record with a given product name wins. Records are not cleared between the static
    // and network phases, so static descriptions win over fetched ones.
    for (const QSharedPointer<ToolKitRecord> &known : qAsConst(m_records)) {
        if (known->PRODUCTINFO_NAME == record->PRODUCTINFO_NAME)
            return;
    }
    m_records.append(record);
}

QString ToolKitListWidget::httpGet(const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    const QString scheme = parsed.scheme().toLower();
    // Other schemes give an empty text, which callers treat as a failed fetch.
    if (scheme != "http" && scheme != "https")
        return QString();
    // Certificates are verified; an https address is never retried over http.
    return MyQtCustom::QCommonUtils::MyGetHtmlData(url, false).trimmed();
}

void ToolKitListWidget::refreshCards()
{
    // Every card is hidden first; only cards that still have a record are shown again below.
    for (ToolKitItemWidget *card : qAsConst(m_cards))
        card->hide();
    for (const QSharedPointer<ToolKitRecord> &record : qAsConst(m_records)) {
        // A record titled Brantlow, in any letter case, gets a fixed program name and the bundled
        // zip as its drag file.
        if (record->Title.compare("Brantlow", Qt::CaseInsensitive) == 0) {
            record->Exec_Name = "Brantlow";
            record->Drag_File = g_AppDirPath + "/data/Brantlow.zip";
        }
    }
    for (const QSharedPointer<ToolKitRecord> &record : qAsConst(m_records)) {
        // addCard returns the existing card for a record already shown, so cards made in the
        // static phase are reused.
        ToolKitItemWidget *card = addCard(record);
        card->setRecord(record);
        card->show();
        card->raise();
    }
    layoutCards();
    if (m_records.isEmpty()) {
        m_hint->show();
        m_hint->raise();
    } else {
        m_hint->hide();
    }
}

ToolKitItemWidget *ToolKitListWidget::addCard(const QSharedPointer<ToolKitRecord> &record)
{
    for (ToolKitItemWidget *card : qAsConst(m_cards)) {
        if (card->record() == record.data())
            return card;
    }
    auto *card = new ToolKitItemWidget(m_content);
    card->setGeometry(0, 0, UiScale::scaled(kCardWidth), UiScale::scaled(kCardHeight));
    card->setRecord(record);
    m_cards.append(card);
    return card;
}

void ToolKitListWidget::OpenUrl_slots(const QString &link)
{
    Q_UNUSED(link)
    m_hint->hide();
    // The refresh is left to the owning ToolKitManagerWidget after 800 ms; with any other parent
    // the link only hides the hint.
    if (auto *page = qobject_cast<ToolKitManagerWidget *>(m_owner))
        QTimer::singleShot(800, page, SLOT(flushlistAction_slots()));
}
