/*
 * Shows a new version's change log with Update and Cancel, then downloads and starts the update
 * package. Update shrinks the window to a progress view and calls startDownload. That method opens
 * a package already on disk whose MD5 matches, or else hands the download to FileDownloadObj with
 * the expected MD5 and a size limit. The downloader's progress and finished signals drive the bar
 * and run_updatefile, which refuses any package whose MD5 differs, opens a matching one with the
 * system and closes the main window shortly after. The close and cancel buttons and done() set
 * m_closed and stop the downloader, after which a late finish is ignored.
 */
#include "dialogs/HadUpgradeDialog.h"

#include "common/FileDownloadObj.h"
#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/DialogFrame.h"
#include "widgets/LabelButton.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/PictureBrush.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

using MyQtCustom::DialogFrame;
using MyQtCustom::FileDownloadObj;
using MyQtCustom::LabelButton;
using MyQtCustom::QCommonUtils;

namespace {

// Makes a button of the given skin section with 14-pixel text, centred and enabled; the caller
// sets the geometry.
LabelButton *createButton(QWidget *parent, const QString &section, const QString &text)
{
    const int s14 = MyQtCustom::UiScale::scaled(14);
    auto *button = new LabelButton(parent);
    button->setSkinConfig(section, s14, 0, 0, 1, true, true, true, true);
    button->setText(text);
    button->setAlignment(Qt::AlignCenter);
    button->setEnabled(true);
    return button;
}

} // namespace

HadUpgradeDialog::HadUpgradeDialog(QWidget *parent) : FramelessDialog(parent)
{
    // Starts at 487 pixels high to hold the change log; updateButton_slots later shrinks it to
    // 287.
    DialogFrame::setDialogWindow(this, s(582), s(487));
    const int W = width();
    const int H = height();
    buildNoticeFrame(SLOT(closeButton_slots()));

    buildUpgradeTitle(tr("Upgrade"));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setGeometry(s(30), s(75), s(36), s(36));
    MyQtCustom::showPictureOn(m_iconLabel, QPixmap(":/images/login/ok1.png"),
                              m_iconLabel->palette());

    m_messageLabel = new QLabel(this);
    m_messageLabel->setGeometry(s(80), s(75), W - s(110), s(36));
    m_messageLabel->setStyleSheet(labelSheet(14, "txtcolor"));
    m_messageLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setText(tr("A new version is available, do you want to update it now."));

    m_changeLogCaption = new QLabel(this);
    m_changeLogCaption->setGeometry(s(30), s(140), W - s(60), s(30));
    m_changeLogCaption->setStyleSheet(labelSheet(14, "txtcolor1"));
    m_changeLogCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_changeLogCaption->setText(tr("Change Log:"));

    m_changeLogFrame = new QWidget(this);
    m_changeLogFrame->setGeometry(s(30), s(170), W - s(60), H - s(260));
    m_changeLogFrame->setStyleSheet("QWidget{border: 1px solid " + dialogSkin("linecolor") +
                                    "; border-radius: 6px;background-color:transparent;}");

    m_scrollArea = new QScrollArea(this);
    // Inset 3 pixels on each side inside the bordered frame, so the frame's rounded border stays
    // visible around the scrolling text.
    m_scrollArea->setGeometry(m_changeLogFrame->geometry().adjusted(3, 3, -3, -3));
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    fillWithColour(m_scrollArea, dialogSkin("bgcolor"));
    SkinHelper_QSetting *skin = SkinHelper_QSetting::GetInstance();
    // Scrolls only vertically, because the change log wraps to the area's width.
    m_scrollArea->horizontalScrollBar()->setFixedHeight(0);
    m_scrollArea->horizontalScrollBar()->hide();
    m_scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scrollArea->horizontalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS("horizontal", 10, "QScrollBar"));
    m_scrollArea->verticalScrollBar()->setStyleSheet(
        skin->GetQScrollBarQSS("vertical", 10, "QScrollBar"));

    m_changeLogLabel = new QLabel();
    fillWithColour(m_changeLogLabel, dialogSkin("bgcolor"));
    m_scrollArea->setWidget(m_changeLogLabel);

    m_cancelButton = createButton(this, "Button2", tr("Cancel"));
    m_cancelButton->setGeometry(W / 2 - s(140), H - s(60), s(120), s(30));
    m_updateButton = createButton(this, "Button1", tr("Update"));
    m_updateButton->setGeometry(W / 2 + s(20), H - s(60), s(120), s(30));
    connect(m_cancelButton, SIGNAL(clicked()), this, SLOT(cancelButton_slots()));
    connect(m_updateButton, SIGNAL(clicked()), this, SLOT(updateButton_slots()));

    // The progress widgets share the change log's place and stay hidden until updateButton_slots
    // hides the change log.
    m_progressLabel = new QLabel(this);
    m_progressLabel->setGeometry(s(30), s(140), W - s(60), s(30));
    // Without a colour of its own the text would be dark on the dark frame.
    m_progressLabel->setStyleSheet(labelSheet(13, "txtcolor1"));
    m_progressLabel->hide();

    m_linkLabel = new QLabel(this);
    m_linkLabel->setGeometry(s(30), s(190), W - s(60), s(60));
    m_linkLabel->setWordWrap(true);
    m_linkLabel->hide();
    connect(m_linkLabel, SIGNAL(linkActivated(QString)), this, SLOT(OpenUrl_slots(QString)));

    m_progressBar = new QProgressBar(this);
    m_progressBar->setGeometry(s(30), s(170), W - s(60), s(10));
    m_progressBar->setTextVisible(false);
    m_progressBar->setStyleSheet(skin->GetQProgressBarQSS("right", 5, 10, 0.0f, "QProgressBar"));
    m_progressBar->hide();

    m_downloader = new FileDownloadObj(this);
    connect(m_downloader, SIGNAL(updateprogress(qint64, qint64)), this,
            SLOT(downloadProgress_slots(qint64, qint64)));
    connect(m_downloader, SIGNAL(finished(bool)), this, SLOT(downloadfinished_slots(bool)));
    m_urlIndex = 0;
}

void HadUpgradeDialog::setUpdateText(const QString &text)
{
    m_changeLogLabel->setStyleSheet("QLabel{font-size:" + QString::number(s(12)) +
                                    "px;color:#666666;}");
    // The change log comes from the web server: shown as it is, never as markup.
    m_changeLogLabel->setTextFormat(Qt::PlainText);
    m_changeLogLabel->setWordWrap(true);
    m_changeLogLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const int areaWidth = m_scrollArea->width();
    const int areaHeight = m_scrollArea->height();
    m_changeLogLabel->setGeometry(0, 0, areaWidth, areaHeight);
    m_changeLogLabel->setText(text);
    // With word wrap, heightForWidth gives the text's height at the area's width, and the label is
    // made at least as tall as the area. Example: text needing 600 pixels in a 220-pixel area
    // gives a 600-pixel label that scrolls; text of 100 pixels gives 220.
    const int textHeight = m_changeLogLabel->heightForWidth(areaWidth);
    m_changeLogLabel->setGeometry(0, 0, areaWidth, qMax(textHeight, areaHeight));
}

void HadUpgradeDialog::setMustUpdate(bool mustUpdate)
{
    const int W = width();
    const int H = height();
    if (mustUpdate) {
        // Left of the centre, where the pair's first button would start.
        m_updateButton->setGeometry((W / 2 - s(120)) / 2, H - s(60), s(120), s(30));
        m_cancelButton->hide();
        m_updateButton->show();
        // With Cancel and the close button hidden, Update is the only button left.
        m_closeButton->hide();
        return;
    }
    m_cancelButton->show();
    m_updateButton->show();
    m_cancelButton->setGeometry(W / 2 - s(140), H - s(60), s(120), s(30));
    m_updateButton->setGeometry(W / 2 + s(20), H - s(60), s(120), s(30));
}

void HadUpgradeDialog::setUpdateUrl(const QStringList &urls, const QString &md5)
{
    m_urls = urls;
    // Upper-cased once here, and both comparisons upper-case the computed MD5 too, so letter case
    // never decides a match.
    m_expectedMd5 = md5.toUpper();
    m_urlIndex = 0;
}

QString HadUpgradeDialog::getupdatefileurl() const
{
    // A negative index reads the first address; an index past the list gives an empty string,
    // which startDownload treats as a failure.
    const int index = qMax(0, m_urlIndex);
    return index < m_urls.size() ? m_urls.at(index) : QString();
}

QString HadUpgradeDialog::getupdateTempFolder() const
{
    return QCommonUtils::GetUpdateTempFolder();
}

qint64 HadUpgradeDialog::packageSizeLimit()
{
    return MyQtCustom::DownloadCeiling::fromSetting("UpdatePackageMaxBytes");
}

QString HadUpgradeDialog::packageFileName(const QString &url)
{
    const GlobalUserData *data = GlobalUserData::getInstance();
    // Without a GlobalUserData instance, the application name comes from QCommonUtils.
    const QString application = data ? data->applicationName() : QCommonUtils::ApplicationName();
    // The suffix becomes part of a file name: only a plain one is taken.
    const QString suffix = QFileInfo(QUrl(url).path()).suffix().toLower();
    static const QRegularExpression plain("^[a-z0-9]{1,10}$");
    // A suffix that is empty, longer than 10 characters or holds anything but letters and digits
    // leaves the name without one.
    if (!plain.match(suffix).hasMatch())
        return application + "-update";
    return application + "-update." + suffix;
}

void HadUpgradeDialog::updateButton_slots()
{
    // Shrinks to the progress view: the background follows the new size, and the window is centred
    // again after the widgets are swapped.
    resize(s(582), s(287));
    m_background->resize(size());
    m_messageLabel->setText(tr("New version detected, downloading..."));
    for (QWidget *widget :
         std::initializer_list<QWidget *>{m_changeLogCaption, m_changeLogFrame, m_scrollArea,
                                          m_changeLogLabel, m_cancelButton, m_updateButton})
        widget->hide();
    m_progressLabel->show();
    m_linkLabel->show();
    m_progressBar->show();
    QCommonUtils::moveDialogToCenter(this, nullptr);
    startDownload();
}

void HadUpgradeDialog::startDownload()
{
    const QString url = getupdatefileurl().trimmed();
    const QString folder = getupdateTempFolder();
    // Having nothing to fetch, or nowhere to put it, ends at once in the failure message.
    if (url.isEmpty() || folder.isEmpty()) {
        failDownload();
        return;
    }

    const QString style =
        "color:#888888;font-size:" + QString::number(s(12)) + "px;font-style:normal;";
    const QString page =
        GlobalUserData::getInstance() ? GlobalUserData::getInstance()->homePageUrl() : QString();
    // The note links to the home page from GlobalUserData, HTML-escaped inside the href; with no
    // instance the link is empty and OpenUrl_slots ignores it.
    m_linkLabel->setAlignment(Qt::AlignLeft | Qt::AlignBottom);
    m_linkLabel->setText("<i style=\"" + style + "\">" +
                         tr("Note: If the download fails, please click the link below to download "
                            "the update file through browser.") +
                         "<br/>" + tr("Download link: ") + "<a style=\"" + style + "\" href=\"" +
                         page.toHtmlEscaped() + "\"> " + tr("click here") + " </a></i>");

    m_packagePath = folder + "/" + packageFileName(url);
    // A package is only opened once it is known to be the one described.
    if (m_expectedMd5.isEmpty()) {
        qWarning("update package refused: the update configuration gives no MD5");
        failDownload();
        return;
    }
    // A package already on disk with the expected MD5 is opened without downloading. One with
    // another MD5 is deleted first, and a failed delete is only logged before the download goes
    // ahead.
    if (QFileInfo::exists(m_packagePath)) {
        qDebug("update file is exist....");
        const QString existing = QCommonUtils::CalculateFileMD5(m_packagePath);
        qDebug("update file md5=%s...exist file md5=%s.", qPrintable(m_expectedMd5),
               qPrintable(existing));
        if (existing.toUpper() == m_expectedMd5) {
            run_updatefile();
            return;
        }
        qDebug("remove the old file and will download the new update file.");
        if (!QFile::remove(m_packagePath))
            qDebug("remove file error: %s", qPrintable(m_packagePath));
    }
    // The limit comes from the UpdatePackageMaxBytes setting through DownloadCeiling.
    m_downloader->setSizeLimit(packageSizeLimit());
    // False means the download could not begin, and the failure message follows at once.
    if (!m_downloader->startDownload(url, m_packagePath, m_expectedMd5)) {
        qWarning("update package: cannot write %s", qPrintable(m_packagePath));
        failDownload();
    }
}

void HadUpgradeDialog::downloadProgress_slots(qint64 done, qint64 total)
{
    // Both counts are divided by 1000 so that sizes in gigabytes still fit the bar's int range.
    // Example: an unknown total (0) with 5000000 bytes done gives a range of 0 to 20971 and a
    // value of 5000. A done count equal to the total gets 2097152 added to the total, so the bar
    // is not shown full.
    if (total <= 0)
        total = 20971520;
    if (total <= done)
        total += 2097152;
    m_progressBar->setRange(0, int(total / 1000));
    m_progressBar->setValue(int(done / 1000));
    QString text = tr("Downloading Update");
    if (done >= 1 && total >= 1)
        text += "... " + QCommonUtils::GetFileSizeString(done) + " / " +
                QCommonUtils::GetFileSizeString(total);
    m_progressLabel->setText(text);
}

void HadUpgradeDialog::downloadfinished_slots(bool ok)
{
    // A finish that arrives after the dialog was closed or cancelled opens nothing.
    if (m_closed)
        return;
    if (ok)
        run_updatefile();
    else
        failDownload();
}

bool HadUpgradeDialog::packageMatches() const
{
    return !m_expectedMd5.isEmpty() &&
           QCommonUtils::CalculateFileMD5(m_packagePath).toUpper() == m_expectedMd5;
}

void HadUpgradeDialog::run_updatefile()
{
    if (m_packagePath.isEmpty() || m_closed)
        return;
    // Checked again even after a download that reported success, and for a package already on
    // disk, so only a file with the expected MD5 reaches openUrl.
    if (!packageMatches()) {
        qWarning("update package refused: %s does not match its MD5", qPrintable(m_packagePath));
        failDownload();
        return;
    }
    // Owner may read, write and run; group and others may read and run, with no write for them.
    QFile::setPermissions(m_packagePath, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                             QFileDevice::ExeOther);
    QDesktopServices::openUrl(QUrl::fromLocalFile(m_packagePath));
    const GlobalUserData *data = GlobalUserData::getInstance();
    if (data && data->mainWindow())
        QTimer::singleShot(100, data->mainWindow(), &QWidget::close);
    hide();
}

void HadUpgradeDialog::failDownload()
{
    MyQMessageBox::information(QString(),
                               tr("Download update file failed, Please try again for other time."),
                               tr("OK"), QString());
    close();
}

void HadUpgradeDialog::OpenUrl_slots(QString url)
{
    if (url.isEmpty())
        return;
    const QUrl link(url, QUrl::TolerantMode);
    if (MyQMessageBox::isOpenableLink(link))
        QDesktopServices::openUrl(link);
}

void HadUpgradeDialog::closeButton_slots()
{
    cancelDownload();
    close();
}

void HadUpgradeDialog::cancelButton_slots()
{
    cancelDownload();
    close();
}

void HadUpgradeDialog::done(int result)
{
    // Cancelling before the base done() sets m_closed, so a download finishing during or after the
    // close cannot run the package.
    cancelDownload();
    FramelessDialog::done(result);
}

void HadUpgradeDialog::cancelDownload()
{
    // Set before the stop, so downloadfinished_slots ignores a finished signal the downloader
    // gives while or after stopping.
    m_closed = true;
    m_downloader->stopDownload();
}
