/*
 * Shows one toolkit record as a card and carries it from download to launch. checkInstalled picks
 * the state (open, install, download or more) from the settings store, the application folder and
 * the download folder, and updateContent and layoutWidgets draw that state. The button starts a
 * download into a ".part" file watched by a size ceiling and a rate watch; a finished download
 * must match the record's digest before it takes its final name. A zip, 7z or tar package is then
 * listed, unpacked by the archiver into a staging folder and moved into the install folder. A
 * one-second check timer refreshes the card until it is hidden.
 */
#include "toolkit/ToolKitItemWidget.h"

#include "common/GlobalUserData.h"
#include "common/JobProcess.h"
#include "common/PictureFile.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "toolkit/ToolKitArchive.h"
#include "toolkit/ToolKitListWidget.h"
#include "widgets/MyTempButton2.h"

#include <QApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QDrag>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPixmap>
#include <QProgressBar>
#include <QSettings>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

#include <cstdio>

using MyQtCustom::UiScale;

namespace {

// The progress bar's range: progress is received * 10000 / total, so 12.5 MB of 25 MB reads 5000.
const int kProgressMaximum = 10000;
// How long one archiver run (listing or unpacking) may take.
const int kArchiverTimeoutMs = 30000;

// A value from the current skin, read anew on each call so a skin change shows at the next
// updateContent.
QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

// Only http or https URLs that name a host pass; a file URL or one without a host is refused.
bool isWebUrl(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == "http" || scheme == "https") && !url.host().isEmpty();
}

// The button's style in one state; the three arguments are keys of the skin's Button2 section.
QString buttonSheet(const QString &border, const QString &text, const QString &background)
{
    return "QLabel{border: 1px solid " + skin("Button2", border) +
           "; font-size:" + QString::number(UiScale::scaled(13)) +
           "px;color:" + skin("Button2", text) +
           "; background-color:" + skin("Button2", background) + ";border-radius: 5px;}";
}

// Without auto fill the palette's Window brush would never be painted behind the widget.
void setWindowBrush(QWidget *widget, const QBrush &brush)
{
    QPalette palette = widget->palette();
    palette.setBrush(QPalette::Window, brush);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

// Keeps `icon` in the cache file. A write that fails leaves the icon cached
// before, never a cut one. The card lays out at every resize, so an icon the
// file already holds is not written (and forced to disk) again.
void cacheIcon(const QString &path, const QImage &icon)
{
    QString error;
    // Encoded first, because the cached file is compared against and replaced by exactly these PNG
    // bytes.
    const QByteArray bytes = PictureFile::png(icon, &error);
    if (bytes.isEmpty()) {
        qWarning().noquote() << "toolkit: icon" << path << "not cached:" << error;
        return;
    }
    QFile cached(path);
    // Same size and same bytes: the icon is already cached and the disk is left alone.
    if (cached.open(QIODevice::ReadOnly) && cached.size() == bytes.size() &&
        cached.readAll() == bytes)
        return;
    // The handle opened for the comparison is released before the file is rewritten.
    cached.close();
    if (!WholeFile::write(path, bytes, &error))
        qWarning().noquote() << "toolkit:" << error;
}

} // namespace

ToolKitItemWidget::ToolKitItemWidget(QWidget *parent) : QWidget(parent)
{
    // May be empty when the folder cannot be made yet; startDownload asks again.
    m_downloadFolder = MyQtCustom::QCommonUtils::GetUpdateTempFolder();
    m_background = new QWidget(this);
    m_iconFrame = new QWidget(this);
    m_icon = new QLabel(this);
    m_title = new QLabel(this);
    m_description = new QLabel(this);
    m_separator = new QLabel(this);
    m_badge = new QLabel(this);
    m_button = new MyQtCustom::MyTempButton2(this);
    m_progress = new QProgressBar(this);

    // Titles and descriptions come from the maker's server: never rich text.
    m_title->setTextFormat(Qt::PlainText);
    m_description->setTextFormat(Qt::PlainText);
    m_button->setTextFormat(Qt::PlainText);

    m_progress->setRange(0, kProgressMaximum);
    m_progress->setValue(0);
    m_progress->setTextVisible(false);
    m_progress->hide();
    m_badge->hide();

    // The check timer repeats once started and keeps running until m_timer_check_slots finds the
    // card hidden.
    connect(m_button, SIGNAL(clicked()), this, SLOT(operateButton_slots()));
    m_checkTimer.setSingleShot(false);
    connect(&m_checkTimer, SIGNAL(timeout()), this, SLOT(m_timer_check_slots()));
    m_archiverTimer.setSingleShot(true);
    connect(&m_archiverTimer, &QTimer::timeout, this, [this] {
        qWarning() << "toolkit: the archiver took too long and was stopped";
        // On timeout the run counts as failed; archiverFinished ends the unpack only while
        // m_archiver is still set.
        archiverFinished(false);
    });
    // Ended as a failed transfer, as one that receives nothing is.
    connect(&m_rateWatch, &MyQtCustom::DownloadRateWatch::tooSlow, this, [this] {
        qWarning().noquote() << "toolkit: download of" << m_downloadUrl
                             << "given up:" << m_rateWatch.reason();
        // Aborting makes the manager report the reply as finished with an error, so a slow
        // download ends on the failed path.
        if (m_reply)
            m_reply->abort();
    });
}

ToolKitItemWidget::~ToolKitItemWidget()
{
    // A reload deletes cards whatever they are doing: nothing half-written stays.
    if (m_reply) {
        // Aborting makes the manager report the reply as finished: not to us.
        m_manager->disconnect(this);
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply = nullptr;
    }
    // Removes the partial ".part" file of a download cut short.
    closeDownloadFile(true);
    if (m_archiver) {
        m_archiver->disconnect(this);
        m_archiver->kill();
        // Waits at most three seconds so the killed archiver does not outlive the card.
        m_archiver->waitForFinished(3000);
    }
}

void ToolKitItemWidget::setRecord(const QSharedPointer<ToolKitRecord> &record)
{
    // Binding the same record again while its package is on its way keeps the
    // running download's URL and attempt count.
    if (!(isBusy() && record == m_record)) {
        // A new record starts from its first URL with no attempts counted.
        m_record = record;
        m_downloadUrl = record ? record->DownloadURL1 : QString();
        m_attempts = 0;
    }
    checkInstalled();
    updateContent();
}

bool ToolKitItemWidget::isBusy() const
{
    // While either exists a second download is refused, and a rebinding of the same record keeps
    // its URL.
    return m_reply != nullptr || m_archiver != nullptr;
}

QString ToolKitItemWidget::installFolder(const ToolKitRecord &record)
{
    // Either name failing isSafeName gives an empty folder, and startUnpack then refuses to
    // unpack.
    if (!ToolKitRecord::isSafeName(record.PRODUCTINFO_COMPANY) ||
        !ToolKitRecord::isSafeName(record.PRODUCTINFO_NAME))
        return QString();
    return MyQtCustom::QCommonUtils::GetDefaultPath("AppsInstallPath") + "/" +
           record.PRODUCTINFO_COMPANY + "/" + record.PRODUCTINFO_NAME;
}

qint64 ToolKitItemWidget::packageSizeLimit()
{
    // The package ceiling in bytes, taken from the ToolkitPackageMaxBytes setting.
    return MyQtCustom::DownloadCeiling::fromSetting("ToolkitPackageMaxBytes");
}

// P + V: the title without blanks and the version without dots; "" when that
// is no plain file name.
QString ToolKitItemWidget::installerBaseName() const
{
    if (!m_record)
        return QString();
    QString title = m_record->Title;
    title.remove(' ');
    QString version = m_record->Version;
    version.remove('.');
    // Example: title "Foo Bar" and version "2.1.0" give "FooBar210".
    const QString name = title + version;
    return ToolKitRecord::isSafeName(name) ? name : QString();
}

void ToolKitItemWidget::checkInstalled()
{
    // Without a record the program path, version, installed flag and state keep their earlier
    // values.
    if (!m_record)
        return;
    const ToolKitRecord &record = *m_record;
    m_programPath.clear();
    m_installedVersion.clear();
    if (ToolKitRecord::isSafeName(record.PRODUCTINFO_COMPANY) &&
        ToolKitRecord::isSafeName(record.PRODUCTINFO_NAME)) {
        // The same store finishUnpack fills after an unpack, keyed by company and product.
        const QSettings store(record.PRODUCTINFO_COMPANY, record.PRODUCTINFO_NAME);
        m_programPath = store.value("ExecuteFilename").toString();
        m_installedVersion = store.value("CurrentVersion").toString();
    }
    if (m_installedVersion.isEmpty())
        m_installedVersion = "1.0.0";

    m_installed = !m_programPath.isEmpty() && QFileInfo(m_programPath).isFile();
    // Fallback: the program beside this application, when Exec_Name is a safe relative path.
    if (!m_installed && ToolKitRecord::isSafeRelativePath(record.Exec_Name)) {
        m_programPath = g_AppDirPath + "/" + record.Exec_Name;
        m_installed = QFileInfo(m_programPath).isFile();
    }

    // A record without a digest but with a help link only offers its link, whatever is installed.
    if (record.FileMD5.isEmpty() && !record.HelpLink.isEmpty()) {
        m_state = MoreState;
        return;
    }

    // Only three parts of the installed version count.
    int dot = m_installedVersion.indexOf('.', 1);
    if (dot >= 0)
        dot = m_installedVersion.indexOf('.', dot + 1);
    if (dot >= 0)
        dot = m_installedVersion.indexOf('.', dot + 1);
    if (dot >= 0)
        m_installedVersion.truncate(dot);

    if (m_installed) {
        m_state = OpenState;
        return;
    }
    const QString installer = installerBaseName();
    // An installer named "<base>.exe" already in the download folder means Install; otherwise
    // Download.
    m_state = !installer.isEmpty() && QFileInfo::exists(MyQtCustom::QCommonUtils::PathInFolder(
                                          m_downloadFolder, installer + ".exe"))
                  ? InstallState
                  : DownloadState;
}

void ToolKitItemWidget::updateContent()
{
    SkinHelper_QSetting *skinHelper = SkinHelper_QSetting::GetInstance();
    m_progress->setStyleSheet(skinHelper->GetQProgressBarQSS("right", 5, 10, 0.0f, "QProgressBar"));
    m_progress->setTextVisible(false);

    const QString line = skin("main", "linecolor");
    QString background = "QWidget{border: 1px solid " + line +
                         "; border-radius: 5px;background-color:" + skin("main", "bgcolor") + ";}";
    // A record's own UIbgcolor replaces the skin's card background; the border stays the skin's
    // line colour.
    if (m_record && !m_record->UIbgcolor.isEmpty()) {
        background = QString("QWidget{border: 1px solid " + line +
                             "; border-radius: 5px;background-color:%1;}")
                         .arg(m_record->UIbgcolor);
    }
    m_background->setStyleSheet(background);
    m_iconFrame->setStyleSheet(
        "QWidget{border: 1px solid " + line +
        "; border-radius: 5px;background-color:" + skin("others", "ToolkitIconbgcolor") + ";}");
    setWindowBrush(m_separator, QColor(line));

    m_title->setStyleSheet("QLabel { color:" + skin("main", "txtcolor") + ";font-size:" +
                           QString::number(UiScale::scaled(14)) + "px;font-weight:bold;}");
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_description->setStyleSheet("QLabel { color:" + skin("main", "txtcolor2") +
                                 ";font-size: " + QString::number(UiScale::scaled(12)) + "px;}");
    m_description->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_description->setWordWrap(true);

    m_button->normalStyleSheet =
        buttonSheet("bordercolor_normal", "txtcolor_normal", "bgcolor_normal");
    m_button->lightStyleSheet = buttonSheet("bordercolor_light", "txtcolor_light", "bgcolor_light");
    m_button->disabledStyleSheet =
        buttonSheet("bordercolor_disabled", "txtcolor_disabled", "bgcolor_disabled");
    if (m_record && !m_record->UIBtncolor.isEmpty()) {
        // Missing hover and text colours are filled from the button colour and white, and the
        // fallbacks are written back into the shared record.
        if (m_record->UIBtnlightcolor.isEmpty())
            m_record->UIBtnlightcolor = m_record->UIBtncolor;
        if (m_record->UIBtnTXTcolor.isEmpty())
            m_record->UIBtnTXTcolor = "#ffffff";
        const QString own = "QLabel{border: 0px solid " + skin("Button2", "bordercolor_normal") +
                            "; font-size:" + QString::number(UiScale::scaled(13)) +
                            "px;color:%1; background-color:%2;border-radius: 5px;}";
        m_button->normalStyleSheet = own.arg(m_record->UIBtnTXTcolor, m_record->UIBtncolor);
        m_button->lightStyleSheet = own.arg(m_record->UIBtnTXTcolor, m_record->UIBtnlightcolor);
    }

    m_button->setAlignment(Qt::AlignCenter);
    m_button->setEnabled(true);
    QString text;
    switch (m_state) {
    case OpenState:
        text = tr("Open");
        break;
    case DownloadState:
        text = tr("Download");
        break;
    case UpgradeState:
        text = tr("Upgrade");
        break;
    case InstallState:
        text = tr("Install");
        break;
    case MoreState:
        text = tr("More...");
        break;
    }
    // The record's own text replaces the state's text, and its Chinese text wins under a Chinese
    // interface.
    if (m_record && !m_record->UIBtnTXT.isEmpty())
        text = m_record->UIBtnTXT;
    if (m_record && IsUILanguageZH() && !m_record->UIBtnTXT_ZH.isEmpty())
        text = m_record->UIBtnTXT_ZH;
    m_button->setText(text);

    m_button->setMaximumHeight(UiScale::scaled(24));
    m_button->adjustSize();
    const int textWidth = m_button->width();
    // The button is sized to its text, widened by 16 scaled pixels, and its right edge placed 16
    // scaled pixels in from the card's edge.
    m_button->setGeometry(width() - textWidth - UiScale::scaled(32), height() - UiScale::scaled(35),
                          textWidth + UiScale::scaled(16), UiScale::scaled(24));

    // Hidden on each update; only a record marked free ("True", in any case) shows it again.
    m_badge->hide();
    if (!m_record)
        return;
    const bool chinese = IsUILanguageZH();
    m_title->setText(chinese ? m_record->Title_ZH : m_record->Title);
    m_description->setText(chinese ? m_record->Desc_ZH : m_record->Desc);
    if (m_record->Free.compare("True", Qt::CaseInsensitive) == 0) {
        const QPixmap badge(":/images/free.png");
        // Before layout gives the badge a size, no picture is set, though the badge is still
        // shown.
        if (!badge.isNull() && !m_badge->size().isEmpty()) {
            setWindowBrush(m_badge, badge.scaled(m_badge->size(), Qt::IgnoreAspectRatio,
                                                 Qt::SmoothTransformation));
        }
        m_badge->show();
    }
}

void ToolKitItemWidget::layoutWidgets()
{
    // Without a record nothing is placed and no icon is loaded.
    if (!m_record)
        return;
    const int w = width();
    const int h = height();
    m_background->setGeometry(0, 0, w, h);
    m_iconFrame->setGeometry(UiScale::scaled(16), UiScale::scaled(16), UiScale::scaled(48),
                             UiScale::scaled(48));
    const QRect frame = m_iconFrame->geometry();
    // The 32-pixel icon sits centred in the 48-pixel frame, 8 pixels in on each side.
    m_icon->setGeometry(frame.x() + UiScale::scaled(8), frame.y() + UiScale::scaled(8),
                        UiScale::scaled(32), UiScale::scaled(32));
    const int titleX = frame.x() + frame.width() + UiScale::scaled(14);
    m_title->setGeometry(titleX, frame.y() + (frame.height() - UiScale::scaled(30)) / 2, w - titleX,
                         UiScale::scaled(30));
    m_description->setGeometry(UiScale::scaled(16), frame.y() + frame.height() + UiScale::scaled(6),
                               w - UiScale::scaled(32), UiScale::scaled(40));
    // A one-pixel line directly under the description.
    m_separator->setGeometry(UiScale::scaled(16), m_description->geometry().bottom() + 1,
                             w - UiScale::scaled(32), 1);
    m_badge->setGeometry(w - UiScale::scaled(41), UiScale::scaled(1), UiScale::scaled(40),
                         UiScale::scaled(40));
    m_button->setGeometry(w - UiScale::scaled(116), h - UiScale::scaled(35), UiScale::scaled(100),
                          UiScale::scaled(24));
    m_progress->setGeometry(UiScale::scaled(16), h - UiScale::scaled(35), w - UiScale::scaled(32),
                            10);

    // The icon is cached as "<title without blanks>.png" so that a record
    // without icon data still shows the icon of an earlier run.
    QString cacheFile;
    QString title = m_record->Title;
    title.remove(' ');
    if (ToolKitRecord::isSafeName(title + ".png")) {
        cacheFile = MyQtCustom::QCommonUtils::PathInFolder(
            ToolKitListWidget::descriptionCacheFolder(), title + ".png");
    }
    QImage icon;
    if (!m_record->Icon_Data.isEmpty()) {
        // Icon_Data may carry a prefix ending in a comma; with no comma, indexOf gives -1 and
        // mid(0) takes the whole string.
        const int comma = m_record->Icon_Data.indexOf(',');
        const QByteArray data =
            QByteArray::fromBase64(m_record->Icon_Data.mid(comma + 1).toLatin1());
        icon.loadFromData(data);
        if (!cacheFile.isEmpty()) {
            // Icon data that does not decode removes the old cached file, so a stale icon is not
            // shown later.
            if (icon.isNull())
                QFile::remove(cacheFile);
            else
                cacheIcon(cacheFile, icon);
        }
    } else if (!cacheFile.isEmpty() && QFileInfo::exists(cacheFile)) {
        // No icon data: the file an earlier run cached, when it exists.
        icon.load(cacheFile);
    }
    if (!icon.isNull()) {
        setWindowBrush(m_icon, QPixmap::fromImage(icon.scaled(m_icon->size(), Qt::IgnoreAspectRatio,
                                                              Qt::SmoothTransformation)));
    }
}

void ToolKitItemWidget::showBusy(bool busy)
{
    // The progress bar takes the button's place while a download or unpack runs.
    m_button->setVisible(!busy);
    m_progress->setVisible(busy);
    if (busy)
        m_progress->raise();
}

void ToolKitItemWidget::startDownload()
{
    // Does nothing without a digest or URL, or while a download or unpack is already running.
    if (!m_record || m_record->FileMD5.isEmpty() || m_downloadUrl.isEmpty() || isBusy())
        return;
    if (!ToolKitRecord::isMd5Text(m_record->FileMD5)) {
        qWarning() << "toolkit: refused download, FileMD5 is no digest:" << m_record->FileMD5;
        return;
    }
    const QUrl url(m_downloadUrl, QUrl::TolerantMode);
    if (!isWebUrl(url)) {
        qWarning() << "toolkit: refused download from" << m_downloadUrl;
        return;
    }
    if (m_downloadFolder.isEmpty()) {
        // Not there when the card was made: it may be made now.
        QString failure;
        m_downloadFolder = MyQtCustom::QCommonUtils::GetUpdateTempFolder(&failure);
        if (m_downloadFolder.isEmpty()) {
            qWarning().noquote() << "toolkit: download refused, there is no folder for the package:"
                                 << failure;
            return;
        }
    }

    // The package arrives under a temporary name and takes its own name only
    // once its digest has matched.
    m_downloadFilePath = m_downloadFolder + "/" + m_record->FileMD5;
    m_downloadFile = new QFile(m_downloadFilePath + ".part");
    // Truncate drops whatever a previous attempt left under the same name.
    if (!m_downloadFile->open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        qWarning() << "toolkit: cannot write" << m_downloadFile->fileName();
        delete m_downloadFile;
        m_downloadFile = nullptr;
        return;
    }

    QNetworkRequest request(url);
    // Redirects are followed only when they do not step down from https to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // A server that stops sending must not keep the card busy for ever.
    request.setTransferTimeout(m_transferTimeoutMs);
    if (url.scheme().compare("https", Qt::CaseInsensitive) == 0) {
        QSslConfiguration configuration = request.sslConfiguration();
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
        configuration.setProtocol(QSsl::SecureProtocols);
        request.setSslConfiguration(configuration);
    }
    // Both watches restart for every attempt, including the retry at the second URL.
    m_ceiling.start(packageSizeLimit());
    m_rateWatch.start();
    // A fresh manager for each download; downloadfinished_slots schedules its deletion.
    m_manager = new QNetworkAccessManager(this);
    m_reply = m_manager->get(request);
    // The reply holds at most this many unread bytes in memory at once.
    m_reply->setReadBufferSize(MyQtCustom::DownloadCeiling::kReplyBufferBytes);
    connect(m_reply, SIGNAL(downloadProgress(qint64, qint64)), this,
            SLOT(downloadProgress_slots(qint64, qint64)));
    connect(m_reply, SIGNAL(readyRead()), this, SLOT(downloadreadyRead_slots()));
    // The announced length already tells of a package that is too large.
    connect(m_reply, &QNetworkReply::metaDataChanged, this, [this] {
        if (m_reply && !m_ceiling.allowsAnnounced(m_reply))
            refuseOversizedPackage();
    });
    // The result is taken from the manager's finished signal, which names the reply.
    connect(m_manager, SIGNAL(finished(QNetworkReply *)), this,
            SLOT(downloadfinished_slots(QNetworkReply *)));

    // Counted only after the request was sent; downloadfinished_slots lets URL2 be tried only
    // while this stays below 2.
    ++m_attempts;
    m_progress->setValue(0);
    showBusy(true);
}

void ToolKitItemWidget::downloadProgress_slots(qint64 received, qint64 total)
{
    if (m_reply && !m_ceiling.allowsAnnounced(total)) {
        refuseOversizedPackage();
        return;
    }
    // Example: 3 MB of 12 MB gives 2500; an unknown or zero total shows 0.
    m_progress->setValue(total < 1 ? 0 : static_cast<int>(received * kProgressMaximum / total));
}

void ToolKitItemWidget::downloadreadyRead_slots()
{
    if (!m_reply || !m_downloadFile)
        return;
    // Data of a reply in error is not written; the finished handler deals with the reply.
    if (m_reply->error() != QNetworkReply::NoError) {
        qDebug("found error code:%d %d",
               m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
               static_cast<int>(m_reply->error()));
        return;
    }
    const QByteArray chunk = m_reply->readAll();
    // Both the announced length and the running total are checked before the chunk reaches the
    // file.
    if (!m_ceiling.allowsAnnounced(m_reply) || !m_ceiling.allowsArrived(chunk.size())) {
        refuseOversizedPackage();
        return;
    }
    m_downloadFile->write(chunk);
    // Feeds the rate watch, which signals tooSlow when too little arrives.
    m_rateWatch.arrived(chunk.size());
}

void ToolKitItemWidget::refuseOversizedPackage()
{
    // Reported as finished, where the partial file goes.
    if (m_reply)
        m_reply->abort();
}

void ToolKitItemWidget::closeDownloadFile(bool remove)
{
    // Without an open file there is nothing to close or delete.
    if (!m_downloadFile)
        return;
    m_downloadFile->close();
    if (remove)
        m_downloadFile->remove();
    delete m_downloadFile;
    m_downloadFile = nullptr;
}

void ToolKitItemWidget::downloadfinished_slots(QNetworkReply *reply)
{
    // A reply from an earlier attempt is only disposed of.
    if (reply != m_reply) {
        reply->deleteLater();
        return;
    }
    // Cleared first so isBusy is false and a retry started from here is not refused.
    m_reply = nullptr;
    m_rateWatch.stop();
    m_manager->deleteLater();
    m_manager = nullptr;
    showBusy(false);

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Any network error or a status outside 200 to 299 fails, which includes an aborted reply.
    const bool failed = reply->error() != QNetworkReply::NoError || status < 200 || status > 299;
    // What readyRead had not yet taken from the reply.
    const QByteArray rest = reply->isOpen() ? reply->readAll() : QByteArray();
    // The announced length counts whatever ended the transfer, even a reply
    // whose end came with its headers.
    const bool oversized =
        !m_ceiling.allowsAnnounced(reply) || (!failed && !m_ceiling.allowsArrived(rest.size()));
    reply->deleteLater();
    if (oversized) {
        qWarning() << "toolkit: package refused, it is larger than" << m_ceiling.bytes() << "bytes";
        // A package over the limit is not what the description names: neither
        // the same address nor the second one is tried again.
        closeDownloadFile(true);
        // The cached list goes too, so the next load fetches it anew.
        QFile::remove(ToolKitListWidget::cachedListPath());
        return;
    }
    if (failed) {
        closeDownloadFile(true);
        // Only the first attempt, on URL1, moves on to URL2; a failure there (attempts 2) ends the
        // download.
        if (m_attempts < 2 && !m_record->DownloadURL2.isEmpty() &&
            m_downloadUrl == m_record->DownloadURL1) {
            m_downloadUrl = m_record->DownloadURL2;
            startDownload();
            return;
        }
        // The list may name stale packages: fetch it again at the next load.
        QFile::remove(ToolKitListWidget::cachedListPath());
        return;
    }

    // A short write or failed flush is caught with the digest check below.
    const bool written = m_downloadFile->write(rest) == rest.size() && m_downloadFile->flush();
    const QString partPath = m_downloadFile->fileName();
    closeDownloadFile(false);

    const QString digest = MyQtCustom::QCommonUtils::CalculateFileMD5(partPath);
    // The record's digest is upper-cased before the comparison; an empty digest counts as a
    // mismatch.
    if (!written || digest.isEmpty() || digest != m_record->FileMD5.toUpper()) {
        // Asking again would bring the same package: the card offers the
        // download again instead.
        qWarning() << "toolkit: package digest" << digest << "does not match" << m_record->FileMD5;
        QFile::remove(partPath);
        return;
    }
    // Only a file whose digest matched takes the final name in the download folder.
    if (std::rename(QFile::encodeName(partPath).constData(),
                    QFile::encodeName(m_downloadFilePath).constData()) != 0) {
        qWarning() << "toolkit: cannot rename" << partPath;
        QFile::remove(partPath);
        return;
    }

    // The package kind comes from the URL's suffix: a ".ZIP" address unpacks, an ".exe" does not.
    const QString suffix = QFileInfo(m_downloadUrl).suffix().toLower();
    if (suffix == "zip" || suffix == "7z" || suffix == "tar") {
        startUnpack();
        return;
    }
    // Other packages stay in the download folder; the check timer then picks up the new state.
    m_checkTimer.start(1000);
}

void ToolKitItemWidget::startUnpack()
{
    m_unpackFolder = installFolder(*m_record);
    if (m_unpackFolder.isEmpty() || !ToolKitRecord::isSafeRelativePath(m_record->Exec_Name)) {
        qWarning() << "toolkit: not unpacked, the description names no install folder or program";
        return;
    }
    if (!QDir().mkpath(m_unpackFolder)) {
        qWarning() << "toolkit: cannot create" << m_unpackFolder;
        return;
    }
    // Without an archiver the downloaded package stays in place and the card does not show busy.
    const QString archiver = Get7zExePath();
    if (archiver.isEmpty())
        return;

    m_archiver = new JobProcess(this);
    m_archiverProgram = archiver;
    m_archiver->setWorkingDirectory(g_AppDirPath);
    // Merged channels, so archiverFinished reads the listing and any messages from one stream.
    m_archiver->setProcessChannelMode(QProcess::MergedChannels);
    connect(m_archiver, &JobProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
        // Success needs a normal exit with code 0; a crash or any other code fails the run.
        archiverFinished(status == QProcess::NormalExit && code == 0);
    });
    connect(m_archiver, &JobProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // Only a failure to start ends the run here; other errors are left to the finished signal
        // or the timeout.
        if (error == QProcess::FailedToStart) {
            qWarning() << "toolkit: the archiver did not start";
            archiverFinished(false);
        }
    });

    // A full bar: unpacking shows as busy without measured progress.
    m_progress->setValue(kProgressMaximum);
    showBusy(true);
    // Entries are checked before anything is written to the disk.
    m_archiverStep = ArchiverStep::List;
    startArchiver(ToolKitArchive::listArguments(m_downloadFilePath));
}

void ToolKitItemWidget::startArchiver(const QStringList &arguments)
{
    // Each run restarts the timeout; one process object serves the listing and then the
    // extraction.
    m_archiverTimer.start(kArchiverTimeoutMs);
    m_archiver->start(m_archiverProgram, arguments, QIODevice::ReadOnly);
}

void ToolKitItemWidget::archiverFinished(bool ok)
{
    // A call after finishUnpack has cleared m_archiver, such as a late timeout, changes nothing.
    if (!m_archiver)
        return;
    m_archiverTimer.stop();
    const QString output = QString::fromUtf8(m_archiver->readAll());
    // After a good listing the check decides; the entry paths themselves are not kept.
    if (ok && m_archiverStep == ArchiverStep::List) {
        QString error;
        if (!ToolKitArchive::checkListing(output, nullptr, &error)) {
            qWarning() << "toolkit: package refused:" << error;
            finishUnpack(false);
            return;
        }
        // A hidden temporary folder inside the install folder, so moveContents moves entries
        // within one folder tree.
        m_staging.reset(new QTemporaryDir(m_unpackFolder + "/.unpack-XXXXXX"));
        if (!m_staging->isValid()) {
            qWarning() << "toolkit: cannot unpack into" << m_unpackFolder << ":"
                       << m_staging->errorString();
            finishUnpack(false);
            return;
        }
        m_archiverStep = ArchiverStep::Extract;
        // Started from the finished handler: the process object is free again.
        QTimer::singleShot(0, this, [this] {
            if (m_archiver && m_staging)
                startArchiver(
                    ToolKitArchive::extractArguments(m_downloadFilePath, m_staging->path()));
        });
        return;
    }
    // Only the last 500 characters of the output are logged.
    if (!ok)
        qWarning() << "toolkit: the archiver failed:" << output.right(500);
    finishUnpack(ok);
}

void ToolKitItemWidget::finishUnpack(bool ok)
{
    JobProcess *archiver = m_archiver;
    // Cleared before anything else so isBusy turns false and a late timeout finds no archiver.
    m_archiver = nullptr;
    m_archiverStep = ArchiverStep::None;
    archiver->disconnect(this);
    if (archiver->state() != QProcess::NotRunning) {
        archiver->kill();
        // Killed and waited for at most three seconds when the unpack ends while a run is still
        // going.
        archiver->waitForFinished(3000);
    }
    // Deleted later because this may run from inside the process's own finished signal.
    archiver->deleteLater();
    showBusy(false);

    if (ok && m_staging) {
        // The listing is what the archiver says it will do; the unpacked files
        // are what it did. A link among them is refused all the same.
        const QStringList links = ToolKitArchive::findSpecialEntries(m_staging->path());
        QString error;
        if (!links.isEmpty()) {
            qWarning() << "toolkit: package refused, it unpacked links:" << links;
            ok = false;
        } else if (!ToolKitArchive::moveContents(m_staging->path(), m_unpackFolder, &error)) {
            qWarning() << "toolkit: the unpacked package cannot be put in place:" << error;
            ok = false;
        }
    }
    // Removes the staging folder with whatever is still in it.
    m_staging.reset();
    if (ok) {
        // Nothing in the install folder may lead out of it, whatever put it there.
        const QStringList links = ToolKitArchive::findSpecialEntries(m_unpackFolder);
        for (const QString &link : links)
            QFile::remove(m_unpackFolder + "/" + link);
        if (!links.isEmpty()) {
            qWarning() << "toolkit: links removed from the install folder:" << links;
            ok = false;
        }
    }

    // Exec_Name was checked in startUnpack as a safe relative path.
    const QString program = m_unpackFolder + "/" + m_record->Exec_Name;
    // isInsideFolder resolves links, so a program that resolves outside the install folder is not
    // recorded.
    if (ok && QFileInfo(program).isFile() &&
        ToolKitArchive::isInsideFolder(program, m_unpackFolder)) {
        // The digest has matched: the program may be run.
        QFile file(program);
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner | QFileDevice::ReadOwner);
        // The store checkInstalled reads: the next check finds the program and shows Open.
        QSettings store(m_record->PRODUCTINFO_COMPANY, m_record->PRODUCTINFO_NAME);
        store.setValue("CurrentVersion", m_record->Version);
        store.setValue("ExecuteFilename", program);
        store.sync();
    } else if (ok) {
        qWarning() << "toolkit: the package holds no program" << m_record->Exec_Name;
    } else {
        QDir().rmdir(m_unpackFolder); // only when the failed unpack left it empty
    }
    // The check timer refreshes the card after every unpack, successful or not.
    m_checkTimer.start(1000);
}

void ToolKitItemWidget::operateButton_slots()
{
    if (!m_record)
        return;
    switch (m_state) {
    case OpenState:
        qDebug("exec: %s", m_programPath.toUtf8().constData());
        // The path was set by checkInstalled, from the settings store or beside this application.
        if (!MyQtCustom::QCommonUtils::Run_ExecuteFile(m_programPath))
            qWarning() << "toolkit: cannot start" << m_programPath;
        break;
    case DownloadState:
    case UpgradeState:
        startDownload();
        break;
    case InstallState: {
        // An installer is downloaded code too: it runs only when it is the
        // package the description names.
        const QString installer = installerBaseName();
        // The installer is "<base>.pkg" in the download folder; the digests are compared without
        // regard to case.
        const QString path =
            installer.isEmpty()
                ? QString()
                : MyQtCustom::QCommonUtils::PathInFolder(m_downloadFolder, installer + ".pkg");
        if (!path.isEmpty() && !m_record->FileMD5.isEmpty() &&
            MyQtCustom::QCommonUtils::CalculateFileMD5(path).compare(m_record->FileMD5,
                                                                     Qt::CaseInsensitive) == 0)
            MyQtCustom::QCommonUtils::Run_ExecuteFile(path);
        else
            qWarning() << "toolkit: installer not run, its digest does not match:" << path;
        // The card then rechecks every second, picking up what the installer has done.
        m_checkTimer.start(1000);
        break;
    }
    case MoreState: {
        const QUrl link(m_record->HelpLink, QUrl::TolerantMode);
        // Only an http or https link is opened; anything else is logged.
        if (isWebUrl(link))
            QDesktopServices::openUrl(link);
        else
            qWarning() << "toolkit: help link is no web page:" << m_record->HelpLink;
        break;
    }
    }
}

void ToolKitItemWidget::m_timer_check_slots()
{
    // A hidden card stops its timer; a later refresh needs the timer started again.
    if (!isVisible()) {
        m_checkTimer.stop();
        return;
    }
    checkInstalled();
    updateContent();
    // Told after each refresh, while the card is visible.
    emit installedChecked();
}

void ToolKitItemWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    // The press point is kept so a move can measure the drag distance from it.
    if (event->button() == Qt::LeftButton)
        m_pressPosition = event->pos();
}

void ToolKitItemWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // A drag starts once the pointer has moved the platform's drag distance, measured as a
    // Manhattan length.
    if ((event->pos() - m_pressPosition).manhattanLength() >= QApplication::startDragDistance())
        startDrag();
}

void ToolKitItemWidget::startDrag()
{
    // Only a record's Drag_File that exists on disk can be dragged.
    if (!m_record || m_record->Drag_File.isEmpty() || !QFileInfo::exists(m_record->Drag_File))
        return;
    auto *mime = new QMimeData;
    mime->setUrls({QUrl::fromLocalFile(m_record->Drag_File)});
    mime->setText(m_record->Drag_File);
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    // Offers only copying; the drop's outcome is only logged.
    const Qt::DropAction action = drag->exec(Qt::CopyAction);
    qDebug() << "Qt::DropAction:" << action;
}
