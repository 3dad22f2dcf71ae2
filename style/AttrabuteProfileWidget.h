#pragma once

#include <QList>
#include <QString>
#include <QWidget>

class MyTableListWidget;
class ProfileItemData;
class ProfileItemWidget;

// The list of subtitle style profiles in the side panel. It owns one record
// per profile file of the user's profile folder (the built-in profiles are
// copied there first), shows them newest first through a pool of ten rows,
// and keeps one profile current: the one the style holder draws with.
class AttrabuteProfileWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AttrabuteProfileWidget(QWidget *parent = nullptr);
    ~AttrabuteProfileWidget() override;

    void Layout();
    void loadSkin();
    void FlushText();

    // Lists the profile in the file at `path` and makes it current; returns
    // its ID, or -1 when the file cannot be read or copied (`failure`, when
    // given, then says why; a copy that cannot be saved is told to the user
    // here). With `reuseSame` a listed profile with the same fingerprint is
    // made current instead.
    int importProfile(const QString &path, bool reuseSame, QString *failure = nullptr);
    // Draws the record's row again (name, date, picture).
    void updateProfileItem(ProfileItemData *record);
    // Puts the record's file back to the built-in profile of the same file
    // name and reads it again; false when there is none or it failed.
    bool resetProfileToBuiltin(ProfileItemData *record);

    void loadProfiles();
    void createItemWidgets();
    void sortProfilesByDate();
    QString userProfileFolder();
    static bool ensureProfileFolder(QString &path);
    // The application folder's "profile".
    static QString builtinProfileFolder();
    ProfileItemData *findProfileById(int id) const;
    ProfileItemData *findProfileByMD5(const QString &md5) const;
    ProfileItemWidget *findItemByData(ProfileItemData *record) const;
    int nextProfileId() const;
    // Maintenance: draws the picture of every built-in profile without one.
    void writeBuiltinProfileIcons();

    // Makes `record` the current profile, also when no row shows it (the
    // list then scrolls to it); null reports that there is none.
    void selectProfile(ProfileItemData *record);

    ProfileItemData *currentProfile() const { return m_current; }
    bool isLoaded() const { return m_loaded; }
    MyTableListWidget *tableList() const { return m_list; }
    // The listed records in display order.
    QList<ProfileItemData *> profiles() const;
    QList<ProfileItemWidget *> rows() const;

signals:
    void profileItemEdit(ProfileItemWidget *row);
    void profileClicked(ProfileItemData *record);

public slots:
    void relayloadprofile_slots();
    void profileItemClicked_slots(ProfileItemWidget *row);
    void profileItemDelete_slots(ProfileItemWidget *row);
    void profileItemCopy_slots(ProfileItemWidget *row);

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The rows of a list loaded while the panel was hidden, made once it
    // shows; the current profile is then scrolled to as selectProfile does.
    void makeRowsForLoadedList();
    // Scrolls the list so that the record has a row, when the rows exist.
    void scrollToRowOf(ProfileItemData *record);
    void noteId(const ProfileItemData *record);
    QString importTarget(const QString &path);

    MyTableListWidget *m_list = nullptr;
    ProfileItemData *m_current = nullptr;
    bool m_poolCreated = false;
    bool m_loaded = false;
    // The largest ID any record of this list ever had, deleted ones included,
    // so that a new profile never takes a deleted one's ID (and picture).
    int m_highestId = 0;
    // Records taken out of the list; the style holder may still point at them.
    QList<ProfileItemData *> m_dropped;
};
