// The log file hooks, start-up and interface environment, and the desktop
// hand-over of QCommonUtils.
#include "common/QCommonUtils.h"

#include "common/GlobalUserData.h"
#include "common/LogFile.h"
#include "common/WholeFile.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QMessageBox>
#include <QMutex>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTextCodec>
#include <QTimer>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace MyQtCustom {

// ---- Log file --------------------------------------------------------------------

namespace {

// The log's path for the current names, looked up (its folders made) when
// the names change or when `stale` says a write to it failed: its folder may
// have gone meanwhile. A message costs the handler no folder checks.
QString logPath(bool stale)
{
    static QMutex mutex;
    static QString names;
    static QString path;
    QMutexLocker locker(&mutex);
    const QString current = QCommonUtils::OrganizationName() + '/' + QCommonUtils::ApplicationName();
    if (stale || path.isEmpty() || names != current) {
        names = current;
        path = QCommonUtils::LogFilePath();
    }
    return path;
}

} // namespace

void MyLogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    Q_UNUSED(type);
    Q_UNUSED(context);
    // Set while this thread is inside the handler: a message raised from in
    // here (a Qt warning about a file, say) is only echoed, never written,
    // so the handler cannot wait on its own lock.
    static thread_local bool inside = false;

    if (message.startsWith(QLatin1String("libpng warning:"), Qt::CaseInsensitive))
        return;
    const QByteArray echo = message.toUtf8();
    std::fwrite(echo.constData(), 1, size_t(echo.size()), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    if (inside)
        return;
    inside = true;
    if (!LogFile::append(logPath(false), message))
        LogFile::append(logPath(true), message);
    inside = false;
}

QString QCommonUtils::LogFilePath()
{
    return PathInFolder(GetMainTempFolder(QString()), "logs.log");
}

void QCommonUtils::MyInstallMessageHandler()
{
    qInstallMessageHandler(MyLogMessageHandler);
}

void QCommonUtils::ResetDebugLogs(const QString &organization, const QString &application)
{
    InitName(organization, application);
    const QString dayFormat = QStringLiteral("MM-dd-yyyy");
    const QDate today = QDate::currentDate();
    {
        QSettings settings(organization, application);
        const QDate lastReset =
            QDate::fromString(settings.value("Reset_DebugLogs").toString(), dayFormat);
        if (lastReset != today) {
            storeSetting(settings, "Reset_DebugLogs", today.toString(dayFormat));
            LogFile::rotate(LogFilePath());
        }
    }
    qDebug().noquote() << QString(5, '\n') + QString(93, '-') + "\n";
    qDebug().noquote() << QDateTime::currentDateTime().toString("yyyy-MM-dd hh:mm:ss ddd");
    qDebug().noquote() << QString(45, '-') + "Logs start" + QString(45, '-') + "\n";
}

void QCommonUtils::Exportlogs()
{
    const QString proposed = DesktopFolder() + "/" + OrganizationName() + "-" + ApplicationName() +
                             "-" + QDateTime::currentDateTime().toString("yyyyMMddhhmmss") + ".log";
    const QString chosen = QFileDialog::getSaveFileName(nullptr, QObject::tr("Save Logfile"),
                                                        proposed, QObject::tr("Logfile (*.log)"));
    if (chosen.isEmpty())
        return;
    // No log, nothing to export. The dialog asked before it let the user
    // pick a file that exists.
    QString reason;
    if (QFileInfo::exists(LogFilePath()) && !CopyLogTo(chosen, &reason))
        QMessageBox::warning(nullptr, QObject::tr("Save Logfile"),
                             QObject::tr("The log could not be saved to %1: %2")
                                 .arg(chosen.toHtmlEscaped(), reason.toHtmlEscaped()));
}

bool QCommonUtils::CopyLogTo(const QString &target, QString *reason)
{
    QFile source(LogFilePath());
    if (!source.open(QIODevice::ReadOnly)) {
        *reason = source.errorString();
        return false;
    }
    // Read piece by piece, each read looked at: a read that fails part way
    // (a bad disk) is no copy, and the file at the target stays as it was.
    WholeFile copy(target);
    if (!copy.open()) {
        *reason = copy.errorString();
        return false;
    }
    QByteArray piece(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const qint64 got = source.read(piece.data(), piece.size());
        if (got < 0) {
            *reason = QObject::tr("The file %1 could not be read: %2")
                          .arg(source.fileName(), source.errorString());
            copy.cancel();
            return false;
        }
        if (got == 0)
            break;
        if (!copy.write(piece.constData(), got)) {
            *reason = copy.errorString();
            return false;
        }
    }
    if (copy.commit())
        return true;
    *reason = copy.errorString();
    return false;
}

bool QCommonUtils::CheckCurrentProgramisRunning()
{
    return false; // several instances may run side by side
}

// ---- Start-up and interface environment ------------------------------------------

void QCommonUtils::CheckApplicationRunningPath(QApplication &application)
{
    Q_UNUSED(application);
    // Qt's own plug-in folders stay (they hold the SQLite driver and the image
    // readers); bundled plug-in folders are searched first when they exist.
    const QString bundle =
        QFileInfo(QCoreApplication::applicationDirPath() + "/../..").absoluteFilePath();
    for (const char *folder : {"/PlugIns", "/plugins", "/Frameworks"}) {
        const QString path = QDir::cleanPath(bundle + folder);
        if (QFileInfo(path).isDir())
            QCoreApplication::addLibraryPath(path);
    }
}

void QCommonUtils::SetLocaleLangUTF8()
{
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
}

float QCommonUtils::GetScaleDxy(QWidget *widget)
{
    // High-DPI scaling is switched on by main before the application exists;
    // Qt refuses the attribute afterwards.
    Q_UNUSED(widget);
    return 1.0f;
}

QRect QCommonUtils::GetDesktopRect(QWidget *widget)
{
    QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return QRect(0, 0, 1920, 1080);
    return screen->geometry();
}

QString QCommonUtils::interfaceFontFamily()
{
    // Looked up once per process. Start-up does it on a worker while the
    // window is built; a caller arriving meanwhile waits for it. The system's
    // Lato (the fonts-lato package) is the font the copy beside the program
    // was taken from: registering the copy as well would only cost time.
    static const QString family = [] {
        if (QFontDatabase().families().contains(QStringLiteral("Lato")))
            return QStringLiteral("Lato");
        const int id = QFontDatabase::addApplicationFont(QCoreApplication::applicationDirPath() +
                                                         "/font/Lato-Regular.ttf");
        const QStringList families =
            id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

void QCommonUtils::setFontFamily(const QString &language)
{
    const QString family = interfaceFontFamily();
    if (!family.isEmpty())
        QApplication::setFont(QFont(family, 10));
    if (language.toUpper() != "ZH")
        return;
    // "Noto Sans CJK SC" stands in where "Microsoft YaHei" is not installed.
    const QStringList installed = QFontDatabase().families();
    for (const char *wanted : {"microsoft yahei", "noto sans cjk sc"}) {
        for (const QString &family : installed) {
            if (family.toLower() == QLatin1String(wanted)) {
                QApplication::setFont(QFont(family));
                return;
            }
        }
    }
}

void QCommonUtils::moveDialogToCenter(QWidget *dialog, QWidget *parent)
{
    if (!dialog)
        return;
    if (parent) {
        dialog->move((parent->width() - dialog->width()) / 2,
                     (parent->height() - dialog->height()) / 2);
        return;
    }
    QRect reference;
    GlobalUserData *global = GlobalUserData::getInstance();
    if (global && global->mainWindow()) {
        reference = global->mainWindow()->geometry();
    } else if (QScreen *screen = QGuiApplication::primaryScreen()) {
        reference = QRect(QPoint(0, 0), screen->virtualSize());
    }
    const int x = reference.x() + (reference.width() - dialog->width()) / 2;
    const int y = reference.y() + (reference.height() - dialog->height()) / 2;
    dialog->move(qMax(0, x), qMax(0, y));
}

void QCommonUtils::UISleep(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

namespace {

// A monotonic clock, so that a change of the wall clock cannot stall the throttle.
qint64 steadyMilliseconds()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}

QCommonUtils::MillisecondClock intervalClock = nullptr;
qint64 intervalStamp = -1;

} // namespace

void QCommonUtils::setIntervalClock(MillisecondClock clock)
{
    intervalClock = clock;
    intervalStamp = -1;
}

bool QCommonUtils::IntervalTime(int milliseconds)
{
    const qint64 now = intervalClock ? intervalClock() : steadyMilliseconds();
    if (intervalStamp < 0)
        intervalStamp = now;
    if (now - intervalStamp < milliseconds)
        return true;
    intervalStamp = now;
    return false;
}

bool QCommonUtils::Run_ExecuteFile(const QString &program)
{
    return QProcess::startDetached(program, QStringList());
}

// ---- Desktop integration ----------------------------------------------------------

QString QCommonUtils::DesktopFolder()
{
    // A dialog told to start in a folder that is not there starts in the
    // program's working folder instead.
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return !desktop.isEmpty() && QFileInfo(desktop).isDir() ? desktop : QDir::homePath();
}

void QCommonUtils::QDesktopServices_OpenFolder(const QString &path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

void QCommonUtils::QDesktopServices_PlayFile(const QString &file)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()));
}

bool QCommonUtils::CheckDesktopShortcut(const QString &name)
{
    const QString shortcut = name.isEmpty() ? ApplicationName() : name;
    return QFileInfo::exists(QDir::homePath() + "/Desktop/" + shortcut + ".lnk");
}

void QCommonUtils::CreateDesktopShortcut(const QString &, const QString &, const QString &, bool) {}

void QCommonUtils::CreateStartMenuShortcut(const QString &, const QString &, const QString &,
                                           const QString &, bool)
{}

bool QCommonUtils::ModifyShortcutArguments(const QString &, const QString &)
{
    return false;
}

QString QCommonUtils::GetShortcutArguments(const QString &)
{
    return QString();
}

bool QCommonUtils::CheckProcessIsRunning(const QString &)
{
    return false;
}

} // namespace MyQtCustom
