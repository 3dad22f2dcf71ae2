/*
 * Keeps the side panel's list of subtitle style profiles. On first load it copies each built-in
 * profile file into a nested folder under the user's Documents and reads every .ini file there
 * into a heap record. The records are sorted newest first and held in the table list's private
 * data; the header describes a pool of ten row widgets that shows them, and those rows are built
 * only once the panel is visible. Selecting, importing, copying and deleting all end in
 * selectProfile. It marks the record in use, highlights its row, hands it to the style holder,
 * refreshes the preview and stores its ID in the user settings. Deleted records are parked in
 * m_dropped until destruction, because the style holder may still point at them.
 */
#include "style/AttrabuteProfileWidget.h"

#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/WholeFile.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "style/ProfileIni.h"
#include "style/ProfileItemData.h"
#include "style/ProfileItemWidget.h"
#include "style/ProfileSaveNotice.h"
#include "style/StyleHolderAccess.h"
#include "widgets/MyQMessageBox.h"
#include "widgets/MyTableListWidget.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScrollBar>
#include <QSettings>
#include <QTimer>

#include <utility>
#include <vector>

using MyQtCustom::QCommonUtils;
using MyQtCustom::UiScale;

namespace {

// Settings key under which selectProfile stores the current profile's ID and loadProfiles reads it
// back.
const char kCurrentProfileKey[] = "CurrentProfile";
// Format of CreateDate: import writes dates in it and the sort parses them with it, so the two
// must stay the same.
const char kDateFormat[] = "yyyy-MM-dd HH:mm:ss";
// Number of row widgets createItemWidgets makes, however many records are listed.
const int kPoolSize = 10;

// Lists the folder's plain files, hidden ones included and symbolic links excluded, sorted by name
// without regard to case. A folder that does not exist yields an empty list.
QFileInfoList profileFiles(const QString &folder)
{
    QFileInfoList profiles;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks,
                                   QDir::Name | QDir::IgnoreCase);
    // suffix() is the text after the last dot, so "a.b.ini" passes and "Style.INI" does not.
    for (const QFileInfo &entry : entries) {
        // Only the exact lower-case suffix marks a profile file.
        if (entry.suffix() == QLatin1String("ini"))
            profiles.append(entry);
    }
    return profiles;
}

// A copied profile must stay writable by its user even when the file it
// came from (an installed built-in, a read-only project) was not.
void makeOwnerWritable(const QString &path)
{
    // Adds owner read and write to whatever bits the file already has. A failure here is not
    // reported.
    QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOwner | QFile::ReadOwner);
}

} // namespace

// Loading waits one second on a single-shot timer. If an importProfile call runs earlier, it loads
// the list itself, and the timer's call then returns at once.
AttrabuteProfileWidget::AttrabuteProfileWidget(QWidget *parent) : QWidget(parent)
{
    // Registers the pointer type under this name so that it can travel through queued connections.
    qRegisterMetaType<ProfileItemData *>("ProfileItemData*");
    m_list = new MyTableListWidget(this);
    // The row height plus the gap above it, taken as two truncated terms so that it matches the
    // scaled(72) rows that Layout places at scaled(6); at factor 1.0 that is 78.
    m_list->m_itemHeight = UiScale::scaled(6) + UiScale::scaled(72);
    m_list->m_scrollBarWidth = UiScale::scaled(4);
    m_current = nullptr;
    m_poolCreated = false;
    QTimer::singleShot(1000, this, &AttrabuteProfileWidget::relayloadprofile_slots);
}

// Gathers both the listed and the dropped records, since each is owned here.
AttrabuteProfileWidget::~AttrabuteProfileWidget()
{
    QList<ProfileItemData *> records = profiles() + m_dropped;
    for (ProfileItemData *record : qAsConst(records)) {
        // The holder is handed null before the records are freed, so that it is not left holding
        // one of them.
        if (StyleHolderAccess::isHeldProfile(record))
            StyleHolderAccess::handOver(nullptr);
    }
    // The list is cleared before the records are deleted.
    m_list->clear();
    qDeleteAll(records);
}

// Every private data entry is a ProfileItemData, since only this class appends to the list, so the
// cast is exact.
QList<ProfileItemData *> AttrabuteProfileWidget::profiles() const
{
    QList<ProfileItemData *> records;
    for (void *entry : qAsConst(m_list->m_privateDatas))
        records.append(static_cast<ProfileItemData *>(entry));
    return records;
}

QList<ProfileItemWidget *> AttrabuteProfileWidget::rows() const
{
    QList<ProfileItemWidget *> pool;
    // Every item widget is one of the ProfileItemWidgets added by createItemWidgets.
    for (MyTableItemWidget *row : qAsConst(m_list->m_itemWidgets))
        pool.append(static_cast<ProfileItemWidget *>(row));
    return pool;
}

// The list is inset 1 px at the sides and scaled(6) at the top and bottom. Each row keeps the y
// the list gave it; only its x, width and height are reset. Example at 1.0 with a 300 px wide
// panel: the list is 298 wide and each row 286 wide at x 6.
void AttrabuteProfileWidget::Layout()
{
    const int s6 = UiScale::scaled(6);
    m_list->setGeometry(1, s6, width() - 2, height() - 2 * s6);
    m_list->Layout();
    const int rowWidth = m_list->width() - 2 * s6;
    for (ProfileItemWidget *row : rows()) {
        row->setGeometry(s6, row->y(), rowWidth, UiScale::scaled(72));
        row->Layout();
    }
    m_list->flushTableItems();
}

void AttrabuteProfileWidget::loadSkin()
{
    // The scroll bar sheet's width, scaled(4), matches m_scrollBarWidth set in the constructor.
    m_list->verticalScrollBar()->setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQScrollBarQSS(
        "vertical", UiScale::scaled(4), "QScrollBar"));
}

void AttrabuteProfileWidget::FlushText()
{
    m_list->FlushText();
    for (ProfileItemWidget *row : rows()) {
        row->FlushText();
        row->updateStatus();
    }
}

// Builds the row pool once; the flag is set before building, so any later call returns at once.
void AttrabuteProfileWidget::createItemWidgets()
{
    if (m_poolCreated)
        return;
    m_poolCreated = true;
    const int s6 = UiScale::scaled(6);
    const int s72 = UiScale::scaled(72);
    for (int i = 0; i < kPoolSize; ++i) {
        ProfileItemWidget *row = new ProfileItemWidget(m_list->contentWidget());
        // New rows start above the content at -2 × scaled(72), which is -144 at factor 1.0, until
        // the list places them.
        row->setGeometry(s6, -2 * s72, m_list->width() - 2 * s6, s72);
        row->Layout();
        row->loadSkin();
        row->FlushText();
        connect(row, &ProfileItemWidget::clickeditem, this,
                &AttrabuteProfileWidget::profileItemClicked_slots);
        connect(row, &ProfileItemWidget::deleteitem, this,
                &AttrabuteProfileWidget::profileItemDelete_slots);
        connect(row, &ProfileItemWidget::copyitem, this,
                &AttrabuteProfileWidget::profileItemCopy_slots);
        // editItem is forwarded as this widget's own profileItemEdit signal, not handled here.
        connect(row, &ProfileItemWidget::editItem, this,
                &AttrabuteProfileWidget::profileItemEdit);
        m_list->addMyTableItemWidget(row);
    }
    m_list->flushTableItems();
}

QString AttrabuteProfileWidget::builtinProfileFolder()
{
    return g_AppDirPath + QStringLiteral("/profile");
}

// Creates the path if it is missing, then three fixed nested subfolders beneath it, appending each
// name to path. The caller therefore gets the deepest folder back in path. Returns whether that
// final folder is a directory.
bool AttrabuteProfileWidget::ensureProfileFolder(QString &path)
{
    if (!QFileInfo::exists(path))
        QDir().mkpath(path);
    for (const char *name : {"Velmorin", "Halcrest", "profiles"}) {
        QDir folder(path);
        if (!folder.exists(name))
            folder.mkdir(name);
        path += QLatin1Char('/') + QLatin1String(name);
    }
    return QFileInfo(path).isDir();
}

// The result of ensureProfileFolder is ignored: the path is returned even when its folders could
// not be made.
QString AttrabuteProfileWidget::userProfileFolder()
{
    QString path = QDir::homePath() + QStringLiteral("/Documents");
    ensureProfileFolder(path);
    return path;
}

void AttrabuteProfileWidget::noteId(const ProfileItemData *record)
{
    // m_highestId only ever grows, so nextProfileId stays above every ID ever listed.
    m_highestId = qMax(m_highestId, record->ID);
}

void AttrabuteProfileWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // This only acts for a list loaded while the panel was hidden. The queued call runs after this
    // event has returned.
    if (m_loaded && !m_poolCreated)
        QMetaObject::invokeMethod(this, &AttrabuteProfileWidget::makeRowsForLoadedList,
                                  Qt::QueuedConnection);
}

void AttrabuteProfileWidget::makeRowsForLoadedList()
{
    // Repeated show events can post several queued calls before the first one runs; the later ones
    // stop here.
    if (m_poolCreated)
        return;
    createItemWidgets();
    scrollToRowOf(m_current);
}

void AttrabuteProfileWidget::scrollToRowOf(ProfileItemData *record)
{
    // Returns when there is nothing to scroll to: no record, no rows yet, or a row already shows
    // it.
    if (!record || !m_poolCreated || findItemByData(record))
        return;
    const int index = m_list->m_privateDatas.indexOf(record);
    if (index >= 0)
        m_list->updateGotoLayout(index);
}

void AttrabuteProfileWidget::relayloadprofile_slots()
{
    loadProfiles();
}

void AttrabuteProfileWidget::loadProfiles()
{
    // Once only: an import that comes before the timer (a project opened at
    // start) loads the list first, and the timer then finds it loaded.
    if (m_loaded)
        return;
    // Set first, so that a re-entrant call from anything below returns at once.
    m_loaded = true;
    // A hidden panel (a project opened from the start page) gets its rows
    // when it shows, after the window's paint: the records are what the
    // opening needs.
    if (isVisible())
        createItemWidgets();
    const QString folder = userProfileFolder();

    // A built-in file is copied only when the user folder has no file of that name, so the user's
    // edited copy survives restarts. A failed copy is skipped silently.
    for (const QFileInfo &builtin : profileFiles(builtinProfileFolder())) {
        const QString target = folder + QLatin1Char('/') + builtin.fileName();
        if (!QFileInfo::exists(target) && QFile::copy(builtin.filePath(), target))
            makeOwnerWritable(target);
    }

    // Listed all at once: the sort lays the rows out once for all of them.
    for (const QFileInfo &file : profileFiles(folder)) {
        ProfileItemData *record = new ProfileItemData;
        // Unreadable files are left out and their records freed. Every ID that is read is noted so
        // that new profiles never reuse it.
        if (readProfileIni(record, file.filePath())) {
            noteId(record);
            m_list->m_privateDatas.append(record);
        } else {
            delete record;
        }
    }
    sortProfilesByDate();

    // An empty setting means ID 1. Non-numeric text parses as 0 with toInt. A stored ID with no
    // record also falls back to ID 1. If ID 1 is absent too, selectProfile(nullptr) reports that
    // there is no profile. Example: a stored "7" with no profile 7 selects profile 1.
    const int wanted = QCommonUtils::GetUserUsedPath(kCurrentProfileKey).isEmpty()
                           ? 1
                           : QCommonUtils::GetUserUsedPath(kCurrentProfileKey).toInt();
    ProfileItemData *record = wanted >= 0 ? findProfileById(wanted) : nullptr;
    if (!record)
        record = findProfileById(1);
    selectProfile(record);
}

// An exchange sort, quadratic in the count, that puts later dates first; equal dates are never
// swapped.
void AttrabuteProfileWidget::sortProfilesByDate()
{
    QList<void *> &entries = m_list->m_privateDatas;
    // Each date read once; the dates move with their entries.
    std::vector<QDateTime> dates;
    dates.reserve(size_t(entries.size()));
    for (const void *entry : qAsConst(entries))
        dates.push_back(QDateTime::fromString(
            static_cast<const ProfileItemData *>(entry)->CreateDate, kDateFormat));
    for (int i = 0; i < entries.size(); ++i) {
        for (int j = i + 1; j < entries.size(); ++j) {
            if (dates[size_t(i)] < dates[size_t(j)]) {
                entries.swapItemsAt(i, j);
                std::swap(dates[size_t(i)], dates[size_t(j)]);
            }
        }
    }
    // Every row is unbound from its record and index, so that flushTableItems binds the rows
    // afresh in the new order.
    for (MyTableItemWidget *row : qAsConst(m_list->m_itemWidgets)) {
        row->m_privateData = nullptr;
        row->m_index = -1;
    }
    m_list->flushTableItems();
}

ProfileItemData *AttrabuteProfileWidget::findProfileById(int id) const
{
    // The first record with the ID wins; a negative ID never matches.
    if (id < 0)
        return nullptr;
    for (ProfileItemData *record : profiles()) {
        if (record->ID == id)
            return record;
    }
    return nullptr;
}

ProfileItemData *AttrabuteProfileWidget::findProfileByMD5(const QString &md5) const
{
    // An empty fingerprint never matches, so profiles without one are never treated as the same.
    if (md5.isEmpty())
        return nullptr;
    for (ProfileItemData *record : profiles()) {
        if (record->MD5 == md5)
            return record;
    }
    return nullptr;
}

ProfileItemWidget *AttrabuteProfileWidget::findItemByData(ProfileItemData *record) const
{
    if (!record)
        return nullptr;
    // Null when no row currently shows the record.
    return static_cast<ProfileItemWidget *>(m_list->searchMyTableItemWidget(record));
}

int AttrabuteProfileWidget::nextProfileId() const
{
    // The highest of the ever-seen ID (floored at 0) and every listed ID, plus one. Example: ID 12
    // was deleted and the list's highest is 9, so the result is 13.
    int highest = qMax(0, m_highestId);
    for (const ProfileItemData *record : profiles())
        highest = qMax(highest, record->ID);
    return highest + 1;
}

void AttrabuteProfileWidget::selectProfile(ProfileItemData *record)
{
    // Null leaves m_current and every inUse flag as they were, and only emits.
    if (!record) {
        emit profileClicked(nullptr);
        return;
    }
    // Reselecting the current profile does nothing and emits nothing.
    if (record == m_current)
        return;
    for (ProfileItemData *listed : profiles())
        listed->inUse = false;
    m_current = record;
    record->inUse = true;

    // The current profile is shown even when it was scrolled out of view.
    scrollToRowOf(record);
    // Rows bound to no record are skipped, and their highlight is left as it was.
    for (ProfileItemWidget *row : rows()) {
        if (row->profile())
            row->setHighlighted(row->profile() == record);
    }

    // Order: the holder gets the record before the preview is refreshed, and the ID is stored
    // before listeners hear of it.
    StyleHolderAccess::handOver(record);
    StyleHolderAccess::refreshPreview();
    QCommonUtils::SetUserUsedPath(kCurrentProfileKey, QString::number(record->ID));
    emit profileClicked(record);
}

void AttrabuteProfileWidget::profileItemClicked_slots(ProfileItemWidget *row)
{
    selectProfile(row ? row->profile() : nullptr);
}

// The name without its suffix goes into the user folder; on a clash a number is appended. Example:
// "Bold.ini" with Bold.ini and Bold1.ini already there gives Bold2.ini. An empty name becomes
// "profile".
QString AttrabuteProfileWidget::importTarget(const QString &path)
{
    const QFileInfo source(path);
    QString base = source.fileName();
    base.remove(QLatin1Char('.') + source.suffix());
    if (base.isEmpty())
        base = QStringLiteral("profile");
    const QString folder = userProfileFolder() + QLatin1Char('/');
    QString target = folder + base + QStringLiteral(".ini");
    for (int n = 1; QFileInfo::exists(target); ++n)
        target = folder + base + QString::number(n) + QStringLiteral(".ini");
    return target;
}

int AttrabuteProfileWidget::importProfile(const QString &path, bool reuseSame, QString *failure)
{
    // Loads first, so that the fingerprint check and the new ID see every listed profile.
    loadProfiles();
    ProfileItemData *record = new ProfileItemData;
    if (!readProfileIni(record, path)) {
        delete record;
        if (failure)
            *failure = tr("the file cannot be read");
        return -1;
    }
    if (reuseSame && !record->MD5.isEmpty()) {
        if (ProfileItemData *same = findProfileByMD5(record->MD5)) {
            delete record;
            selectProfile(same);
            return same->ID;
        }
    }
    // The ID is set before the file is copied; writeProfileIni below writes it into the copy.
    record->ID = nextProfileId();
    const QString target = importTarget(path);
    // The copy is a new file of the user's, writable whatever the source was.
    QFile source(path);
    // The copy is opened, written and committed through WholeFile. Any failing step stops the
    // chain, and its errorString becomes the reason.
    WholeFile copy(target);
    QString reason;
    if (!source.open(QIODevice::ReadOnly))
        reason = source.errorString();
    else if (!copy.open() || !copy.write(source.readAll()) || !copy.commit())
        reason = copy.errorString();
    if (!reason.isEmpty()) {
        delete record;
        if (failure)
            *failure = reason;
        return -1;
    }
    // These fields are written into the copied file by writeProfileIni.
    record->FilePath = target;
    record->Isuser = true;
    record->CreateDate = QDateTime::currentDateTime().toString(kDateFormat);
    record->modified = true;
    QString error;
    if (!writeProfileIni(record, false, &error)) {
        // A copy that kept the source's ID would clash with a listed profile.
        QFile::remove(target);
        ProfileSaveNotice::report(error);
        delete record;
        return -1;
    }
    noteId(record);
    // Prepended, because its CreateDate is now and that puts it first in the newest-first order.
    m_list->prependPrivateData(record);
    m_list->flushTableItems();
    selectProfile(record);
    return record->ID;
}

void AttrabuteProfileWidget::profileItemCopy_slots(ProfileItemWidget *row)
{
    if (!row || !row->profile())
        return;
    // reuseSame is false, so a copy always becomes a new profile, even when its fingerprint
    // matches a listed one.
    const QString path = row->profile()->FilePath;
    QString failure;
    // A save failure is reported inside importProfile and leaves failure empty, so it is not
    // reported a second time.
    if (importProfile(path, false, &failure) < 0 && !failure.isEmpty())
        ProfileSaveNotice::reportCopy(path, failure);
}

void AttrabuteProfileWidget::profileItemDelete_slots(ProfileItemWidget *row)
{
    ProfileItemData *record = row ? row->profile() : nullptr;
    if (!record)
        return;
    const bool wasCurrent = record == m_current;
    // Only the current profile asks for confirmation; any answer other than 1 cancels.
    if (wasCurrent &&
        MyQMessageBox::information(
            QString(),
            tr("The current subtitle style is in use. Are you sure you want to delete it?"),
            tr("Yes"), tr("No")) != 1)
        return;
    // A file that stays would bring the profile back at the next start: the
    // row goes only with its file.
    QFile file(record->FilePath);
    // A file that is already gone counts as removed.
    if (file.exists() && !file.remove()) {
        ProfileSaveNotice::reportDelete(record->FilePath, file.errorString());
        return;
    }
    // The record leaves the list but is not freed: m_dropped keeps it until destruction.
    m_list->deletePrivateData(record);
    m_list->flushTableItems();
    record->inUse = false;
    m_dropped.append(record);
    if (!wasCurrent)
        return;

    // The next current profile is the first visible row's record, otherwise the first listed one,
    // otherwise null.
    m_current = nullptr;
    ProfileItemData *next = nullptr;
    for (ProfileItemWidget *row : rows()) {
        if (row->isVisible() && row->profile()) {
            next = row->profile();
            break;
        }
    }
    if (!next && !m_list->m_privateDatas.isEmpty())
        next = static_cast<ProfileItemData *>(m_list->m_privateDatas.first());
    // With no profile left, the side panel must stop offering the deleted one.
    selectProfile(next);
}

void AttrabuteProfileWidget::updateProfileItem(ProfileItemData *record)
{
    // Only a record that a row currently shows is redrawn.
    if (ProfileItemWidget *row = findItemByData(record))
        row->refreshStatus();
}

bool AttrabuteProfileWidget::resetProfileToBuiltin(ProfileItemData *record)
{
    if (!record)
        return false;
    // The built-in is found by the user file's name, the same lookup the style editor uses to show
    // its Reset button.
    const QString builtin =
        builtinProfileFolder() + QLatin1Char('/') + QFileInfo(record->FilePath).fileName();
    if (!QFileInfo(builtin).isFile())
        return false;
    QFile source(builtin);
    if (!source.open(QIODevice::ReadOnly)) {
        ProfileSaveNotice::report(
            tr("The file %1 could not be read: %2").arg(builtin, source.errorString()));
        return false;
    }
    // The built-in file lands beside the user's copy and is renamed over it,
    // so a failure leaves the user's copy whole.
    QString error;
    if (!WholeFile::write(record->FilePath, source.readAll(), &error)) {
        ProfileSaveNotice::report(error);
        return false;
    }
    // Made writable in case the write carried over the built-in's permissions; the record is then
    // reread from the restored file.
    makeOwnerWritable(record->FilePath);
    return readProfileIni(record, record->FilePath);
}

void AttrabuteProfileWidget::writeBuiltinProfileIcons()
{
    // Reads each built-in file into a stack record and skips files that cannot be read or already
    // have IconData.
    for (const QFileInfo &file : profileFiles(builtinProfileFolder())) {
        ProfileItemData record;
        if (!readProfileIni(&record, file.filePath()) || !record.IconData.isEmpty())
            continue;
        makeProfileIcon(&record);
        // Only the Main section's IconData key is written, in UTF-8, into the built-in file
        // itself.
        WholeFile::writeSettings(file.filePath(), [&record](QSettings &settings) {
            settings.setIniCodec("UTF-8");
            writeIniValue(settings, "Main", "IconData", record.IconData);
        });
    }
}
