#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QtGlobal>

class QApplication;
class QSettings;
class QVariant;
class QMessageLogContext;
class QWidget;

namespace MyQtCustom {

// Static helpers that every subsystem calls: names and folders, remembered
// paths, files and digests, time/size/version texts, the log file, start-up
// settings, desktop hand-over and small text utilities. Nothing is instantiated.
class QCommonUtils : public QObject
{
    Q_OBJECT

public:
    explicit QCommonUtils(QObject *parent = nullptr);

    // ---- Names, folders and remembered paths --------------------------------
    static void InitName(const QString &organization, const QString &application);
    static QString OrganizationName();
    static QString ApplicationName();
    // The private work folder (0700, under the user's cache folder) plus `sub`;
    // "" when neither it nor a private fallback folder can be made (logged),
    // or when `sub` cannot be made: then `failure` gets which folder and the
    // system's reason (when it is not given, the log gets it, once until the
    // folder has been made). An answer of "" is no folder: build no path on it.
    static QString GetMainTempFolder(const QString &sub, QString *failure = nullptr);
    // `folder` + "/" + `name`; "" when `folder` is "" (no folder could be made).
    static QString PathInFolder(const QString &folder, const QString &name);
    static QString GetDocumentPath(const QString &sub);
    static QString GetDefaultPath(const QString &key);
    static void SetUserUsedPath(const QString &key, const QString &path);
    static QString GetUserUsedPath(const QString &key);
    static QString GetUpdateTempFolder(QString *failure = nullptr);
    // Stores `value` under `key` unless the store holds it already: a start
    // that changes nothing writes no settings file.
    static void storeSetting(QSettings &settings, const QString &key, const QVariant &value);
    // Start-up's writes: while held, storeSetting keeps what it would write
    // and the release writes it, each settings file once. Until then a held
    // key reads its old value: start-up reads each key before it stores it.
    static void holdSettingWrites();
    static void releaseSettingWrites();

    // ---- File kinds, files, folders and digests -----------------------------
    static bool CheckfileIsVideo(const QString &path);
    static bool CheckfileIsMusic(const QString &path);
    static bool CheckfileIsSubtitle(const QString &path);
    static bool CheckfileIsImage(const QString &path);
    static QString ReadAllFromFile(const QString &path);
    // Writes through a temporary file renamed into place; false when it failed.
    static bool WriteAllToFile(const QString &path, const QString &text);
    static bool CheckisEmailAddress(const QString &text);
    static bool CheckisPhoneNumber(const QString &text);
    static bool CheckFolderhadWritePermission(const QString &folder);
    // Symbolic links are removed, moved or copied as links; never followed.
    static void Cleanfolderfiles(const QString &folder, bool onlyDigestNamed,
                                 bool includeSubfolders);
    // Both go on past an entry that cannot be moved or copied and answer
    // false at the end, naming the first such entry in `failedEntry` (when
    // given) and the system's reason in `failureReason` ("No space left on
    // device"). An entry that already exists in the target is replaced by a
    // move and kept by a copy. Hidden entries stay where they are.
    static bool RenameFolder(const QString &source, const QString &target,
                             QString *failedEntry = nullptr, QString *failureReason = nullptr);
    // Each file is copied whole or not at all, with its source's exact mode
    // less the set-user-ID and set-group-ID bits, and the copy is done only
    // once the files it wrote and the folders it wrote them in are on the
    // disk. `made`, when given, gets every folder, file and link the copy
    // made, whether it succeeded or not. What is neither a file, a folder nor
    // a link (a pipe, a socket) is not copied, nor opened: `skipped` names
    // it. A target inside the source, or a link in the target where a folder
    // goes, is refused.
    static bool CopyFolder(const QString &source, const QString &target,
                           QString *failedEntry = nullptr, QString *failureReason = nullptr,
                           QStringList *made = nullptr, QStringList *skipped = nullptr);
    // Whether `path` is `folder` or lies inside it, wherever links lead
    // either (a path that does not exist yet included).
    static bool isInsideFolder(const QString &path, const QString &folder);
    static QString GetStringMD5(const QString &text);
    static QString CalculateFileMD5(const QString &path);
    static QString CalculateFileMD5_Fast(const QString &path);

    // ---- Time, size, speed and version texts (microseconds) -----------------
    static QString TimetoString(qint64 time);
    static QString TimetoString2(qint64 time);
    static QString TimetoString3(qint64 time);
    static int Timetohour(qint64 time);
    static int Timetominute(qint64 time);
    static int Timetosecond(qint64 time);
    static qint64 QTimetominsecond(const QTime &time);
    static qint64 StringToTime(const QString &text);
    static int StringToSecond(const QString &text);
    static QString GetFileSizeString(qint64 bytes);
    static QString GetDisksizeString(qint64 bytes);
    static qint64 convertSpeedStringtoInt(const QString &text);
    static QString convertSpeedInttoString(qint64 bytesPerSecond);
    // Comparable across texts of one to three parts: 10 bits per part.
    static int VersionToInt(const QString &version);

    // ---- Log file ------------------------------------------------------------
    static void MyInstallMessageHandler();
    static void ResetDebugLogs(const QString &organization, const QString &application);
    static QString LogFilePath();
    // Asks for a file name and copies the log there; an existing file is kept.
    static void Exportlogs();
    // Copies the log whole to `target`, replacing what is there; false,
    // with the system's reason, when it could not.
    static bool CopyLogTo(const QString &target, QString *reason);
    static bool CheckCurrentProgramisRunning();

    // ---- Start-up and interface environment ---------------------------------
    static void CheckApplicationRunningPath(QApplication &application);
    static void SetLocaleLangUTF8();
    static float GetScaleDxy(QWidget *widget);
    static QRect GetDesktopRect(QWidget *widget);
    // The interface font, Lato: the system's, else the copy shipped beside
    // the program, registered on first use (from any thread); empty when
    // neither could be had.
    static QString interfaceFontFamily();
    static void setFontFamily(const QString &language);
    static void moveDialogToCenter(QWidget *dialog, QWidget *parent);
    static void UISleep(int milliseconds);
    static bool IntervalTime(int milliseconds);
    // The clock IntervalTime measures with, in milliseconds that never go
    // back; null is the steady clock. Setting one starts a new window.
    using MillisecondClock = qint64 (*)();
    static void setIntervalClock(MillisecondClock clock);
    // Starts `program` (a path, not split at blanks) detached.
    static bool Run_ExecuteFile(const QString &program);

    // ---- Desktop integration -------------------------------------------------
    // Where save dialogs start: the user's Desktop, or the home folder when
    // there is no Desktop folder.
    static QString DesktopFolder();
    static void QDesktopServices_OpenFolder(const QString &path);
    static void QDesktopServices_PlayFile(const QString &file);
    static bool CheckDesktopShortcut(const QString &name);
    static void CreateDesktopShortcut(const QString &, const QString &, const QString &, bool);
    static void CreateStartMenuShortcut(const QString &, const QString &, const QString &,
                                        const QString &, bool);
    static bool ModifyShortcutArguments(const QString &, const QString &);
    static QString GetShortcutArguments(const QString &);
    static bool CheckProcessIsRunning(const QString &);

    // ---- Strings, codecs and the machine ---------------------------------------
    static QString TrimSubStr(const QString &text, const QString &start, const QString &end,
                              int from, int *endPos);
    static void RemoveSubStr(QString &text, const QString &start, const QString &end, int from);
    static QString removeSymbol(const QString &text);
    static QString AppendURL(const QString &base, const QString &path);
    static QString GBK2UTF8(const QString &text);
    static QString UTF82GBK(const QString &text);
    static QString Data2HexString(const QString &text);
    static QString HexString2Data(const QString &hex);
    static char croLeft(unsigned char value, int count);
    static unsigned char croRight(unsigned char value, int count);
    static void shutdownComputer();
    static void restartComputer();
    static bool SetSystemNotSleepState(bool keepAwake);

    // ---- Web server, page fetch and system proxy --------------------------------
    // The maker's web server: the "WebServerBaseUrl" setting, else
    // "https://velmorin.example"; never ends with "/".
    static QString GetWebServerBaseUrl();
    // Blocks in a local event loop that keeps processing user input. A page
    // that has not arrived within `waitMs` is given up (a secure one is then
    // asked of curl); the log says so.
    static constexpr int kPageWaitMs = 5000;
    static QString MyGetHtmlData(const QString &url, bool useSystemProxy, int waitMs = kPageWaitMs);
    // A curl still running after `waitMs` is killed and gives "".
    static constexpr int kCurlWaitMs = 3000;
    static QString MyGetHtmlDataByCurl(const QString &url, int waitMs = kCurlWaitMs);
    static void MySendHtmlData(const QString &url);
    static bool GetSystemProxyConfig(QString &type, QString &host, QString &port);

    // ---- Helper-program deployment ---------------------------------------------
    static void CopyFFmpeg(const QString &sourceFolder, const QString &destinationFolder);
    static void DeleteFFmpeg(const QString &folder);
    static bool SafeCopySingleEntryptionFile(const QString &source, const QString &destination);
    static bool CheckFileisExecutable(const QString &path);
    static void CopyQt4Env(const QString &sourceFolder, const QString &destinationFolder);
    static void CopyQt5Env(const QString &sourceFolder, const QString &destinationFolder);
    static bool ExecuteAsAdmin(const QString &program, const QStringList &arguments);

    // ---- Update file hand-over ---------------------------------------------------
    // Puts "name-new.ext" files of the application folder (or `folder`) in
    // place of "name.ext", each by one atomic rename.
    static void ChangeRenameUpdateNewNameFile();
    static void ChangeRenameUpdateNewNameFile(const QString &folder);

    // ---- Network time, proxy text and other helpers ------------------------------
    // Daytime servers as "host" (port 13) or "host:port", asked in order.
    static QStringList DefaultDaytimeServers();
    static QString GetCurrentNetDateTime_UTC();
    static QString GetCurrentNetDateTime_UTC(const QStringList &servers);
    static QString GetCurrentNetDateTime_Locale();
    static QString GetCurrentNetDateTime_Locale(const QStringList &servers);
    // A port above 65535 does not count as a match.
    static bool MatchRegular_ProxyPort(const QString &text, QString &protocol, QString &address,
                                       QString &port);
    // "" for a divisor of 0.
    static QString ConvertFrameRatetoQString(int divisor, int dividend);
    static bool CheckDirectoryHasReadWritePermission(const QString &path);
    static bool CheckCurrentSystemIsDarkMode();
};

// The process-wide Qt message handler: echoes on standard output and appends
// to the log file.
void MyLogMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

} // namespace MyQtCustom
