/*
 * Checks whether a newer version than the running one is on offer. startCheck either reuses a
 * configuration cached earlier the same day (automatic checks only) or fetches one from the next
 * address in m_urls into m_cachePath. downloadfinished_slots then reads it through loadCache and
 * loadUpdateInfo, which compare versions and either offer the update or report that none exists. A
 * failed fetch moves on to the next address, and after the last one only a manual check reports
 * the failure. m_closed, set by every way of closing, keeps a late result from acting on a closed
 * window.
 */
#include "dialogs/CheckUpgradeDialog.h"

#include "common/FileDownloadObj.h"
#include "common/GlobalUserData.h"
#include "common/OutsideXml.h"
#include "common/QCommonUtils.h"
#include "dialogs/UpdateConfig.h"
#include "widgets/DialogFrame.h"
#include "widgets/MyQMessageBox.h"

#include <QDate>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMovie>
#include <QSettings>
#include <QUrl>

using MyQtCustom::DialogFrame;
using MyQtCustom::FileDownloadObj;
using MyQtCustom::QCommonUtils;

namespace {

// Used both to write LastCheckUpgradeDate and to parse it back, so the two must stay the same
// format.
const char *const kDateFormat = "yyyy-MM-dd";

// The settings store of the names the application-wide object holds.
QString organization()
{
    // With no application-wide object, the fixed names are used instead, so reads and writes of
    // the check date land in one store only while the same source answers.
    const GlobalUserData *data = GlobalUserData::getInstance();
    return data ? data->organizationName() : QCommonUtils::OrganizationName();
}

QString application()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    return data ? data->applicationName() : QCommonUtils::ApplicationName();
}

QString interfaceLanguage()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    return data ? data->language() : QString("EN");
}

} // namespace

CheckUpgradeDialog::CheckUpgradeDialog(QWidget *parent) : FramelessDialog(parent)
{
    DialogFrame::setDialogWindow(this, s(582), s(260));
    const int W = width();
    const int H = height();
    buildNoticeFrame(SLOT(closeButton_slots()));

    buildUpgradeTitle(tr("Upgrade"));

    m_movie = new QMovie(":/images/login/loading.gif", QByteArray(), this);
    m_animationLabel = new QLabel(this);
    m_animationLabel->setGeometry((W - s(16)) / 2, (H - s(16)) / 2, s(16), s(16));
    m_movie->setScaledSize(m_animationLabel->size());
    m_animationLabel->setMovie(m_movie);
    m_movie->start();

    m_messageLabel = new QLabel(this);
    // The message sits s(25) below the animation's top edge and spans the window less an s(30)
    // margin on each side.
    m_messageLabel->setGeometry(s(30), m_animationLabel->y() + s(25), W - s(60), s(20));
    m_messageLabel->setStyleSheet(labelSheet(14, "txtcolor"));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setText(tr("Checking, Please wait..."));

    // One address, over the scheme the web-server setting names.
    m_urls = QStringList{configUrl()};
    m_cachePath = QCommonUtils::PathInFolder(QCommonUtils::GetUpdateTempFolder(), "upgrade.config");
}

QString CheckUpgradeDialog::configUrl()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    const QString product = data ? data->productCode() : QString("HC");
    return QCommonUtils::GetWebServerBaseUrl() + "/apps/update_configs/" + product + ".xml";
}

QString CheckUpgradeDialog::runningVersion()
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    return data ? data->version() : QString(HALCREST_VERSION);
}

void CheckUpgradeDialog::startCheck(bool automatic)
{
    m_automatic = automatic;
    // Only automatic checks reuse the cache. The setting's default is a fixed past date, so a
    // store with no record falls through to a fetch.
    if (automatic && !m_cachePath.isEmpty() && QFileInfo::exists(m_cachePath)) {
        const QSettings settings(organization(), application());
        const QDate last = QDate::fromString(
            settings.value("LastCheckUpgradeDate", "2020-10-10").toString(), kDateFormat);
        // A cache that cannot be read is gone now: the check fetches afresh.
        if (last == QDate::currentDate() && loadCache())
            return;
    }
    // Past the last address there is nothing left to try; this also covers an empty list.
    if (m_urlIndex >= m_urls.size())
        return;
    m_downloader = new FileDownloadObj(this);
    // The configuration is cached only when the reader will take it.
    m_downloader->setSizeLimit(OutsideXml::kMaxBytes);
    // The check reads the fetched file with the same reader the dialog uses later, discarding the
    // bytes and only answering whether it would be accepted.
    m_downloader->setContentCheck([](const QString &file) {
        QByteArray bytes;
        QString error;
        if (OutsideXml::readFile(file, &bytes, &error))
            return true;
        qWarning("update check: the update configuration is refused: %s", qPrintable(error));
        return false;
    });
    connect(m_downloader, SIGNAL(finished(bool)), this, SLOT(downloadfinished_slots(bool)));
    if (!m_downloader->startDownload(m_urls.at(m_urlIndex), m_cachePath, QString())) {
        // A fetch that cannot even start has failed; it is reported once the
        // caller has shown the window, as any other failure.
        qWarning("update check: cannot fetch into %s", qPrintable(m_cachePath));
        // Queued, so the slot runs after startCheck returns rather than inside the caller's call.
        QMetaObject::invokeMethod(this, "downloadfinished_slots", Qt::QueuedConnection,
                                  Q_ARG(bool, false));
    }
}

void CheckUpgradeDialog::downloadfinished_slots(bool ok)
{
    // A result arriving after the window was closed is dropped.
    if (m_closed)
        return;
    // It is disconnected before deleteLater so no second finished signal reaches this slot, and
    // deleted later because this slot may be running inside the downloader's own signal.
    if (m_downloader) {
        disconnect(m_downloader, SIGNAL(finished(bool)), this, SLOT(downloadfinished_slots(bool)));
        m_downloader->deleteLater();
        m_downloader = nullptr;
    }
    // The date is recorded only when the configuration was read, so a failed check is retried by
    // the next automatic one the same day.
    if (ok && QFileInfo::exists(m_cachePath) && loadCache()) {
        QSettings settings(organization(), application());
        settings.setValue("LastCheckUpgradeDate", QDate::currentDate().toString(kDateFormat));
        return;
    }
    // The cache branch in startCheck finds nothing now, since loadCache has removed an unreadable
    // file.
    ++m_urlIndex;
    if (m_urlIndex < m_urls.size()) {
        startCheck(m_automatic);
        return;
    }
    // Reset, so a later check starts again from the first address.
    m_urlIndex = 0;
    if (m_automatic)
        return;
    hide();
    close();
    MyQMessageBox::information(QString(),
                               tr("Download the upgrade.config file fails, Please try again."),
                               tr("OK"), QString());
}

bool CheckUpgradeDialog::loadCache()
{
    if (m_closed)
        return false;
    // loadUpdateInfo answers true whenever the configuration was read, update or not; false after
    // closing returns before the file is removed.
    if (loadUpdateInfo(m_cachePath))
        return true;
    // Read again, it would fail again: it goes, and the next check fetches it.
    QFile::remove(m_cachePath);
    return false;
}

bool CheckUpgradeDialog::loadUpdateInfo(const QString &path)
{
    if (m_closed)
        return false;
    UpdateConfig config;
    QString error;
    if (!config.read(path, m_automatic, interfaceLanguage(), &error)) {
        qWarning("update check: %s", qPrintable(error));
        return false;
    }
    const QString current = runningVersion();
    qDebug("Check upgrade last Version: %s\n", qPrintable(config.chosenVersion()));
    qDebug("Current Version: %s\n", qPrintable(current));

    // An update is offered only when the chosen version is strictly higher and an item is offered:
    // equal versions fall through to the "latest version" notice on manual checks.
    if (QCommonUtils::VersionToInt(current) < QCommonUtils::VersionToInt(config.chosenVersion()) &&
        config.offeredItem()) {
        hide();
        close();
        const int answer = MyQMessageBox::information(
            QString(), tr("A new version is available, do you want to update it now."),
            tr("Update"), tr("Cancel"));
        const GlobalUserData *data = GlobalUserData::getInstance();
        // The home page opens only for answer 1, with the global object present and a link that
        // isOpenableLink accepts.
        if (answer == 1 && data) {
            const QUrl page(data->homePageUrl(), QUrl::TolerantMode);
            if (MyQMessageBox::isOpenableLink(page))
                QDesktopServices::openUrl(page);
        }
        // True even when the user declines, so the caller still records the check date.
        return true;
    }
    if (!m_automatic) {
        hide();
        close();
        MyQMessageBox::information(QString(),
                                   tr("It's the latest version now.  No update is available."),
                                   tr("OK"), QString());
    }
    return true;
}

QString CheckUpgradeDialog::getUpdateContext(const QList<VerItem> &items)
{
    const int current = QCommonUtils::VersionToInt(runningVersion());
    QString text;
    for (const VerItem &item : items) {
        // Versions at or below the running one are skipped; each kept item adds a block ending in
        // a blank line.
        if (QCommonUtils::VersionToInt(item.Ver) <= current)
            continue;
        text += "Ver: " + item.Ver + " (Build: " + item.ReleaseDate + ")\n" + item.Info + "\n\n";
    }
    return text;
}

void CheckUpgradeDialog::closeButton_slots()
{
    m_closed = true;
    close();
}

void CheckUpgradeDialog::done(int result)
{
    // done() is reached by every way of closing, so setting the flag and disconnecting here keeps
    // a download stopped part way from reporting back.
    m_closed = true;
    if (m_downloader) {
        disconnect(m_downloader, SIGNAL(finished(bool)), this, SLOT(downloadfinished_slots(bool)));
        m_downloader->stopDownload();
    }
    FramelessDialog::done(result);
}
