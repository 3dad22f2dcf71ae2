#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <cstdint>

class ProfileItemData;
class QSettings;

namespace VESDKManager {
struct V4Style;
}

// The INI file of a style profile, read and written through QSettings with the
// UTF-8 codec. Profile files come from outside (projects carry a copy), so
// colours and pictures are checked on the way in.

// Fills `record` from the file at `path`; false, leaving the record as it was,
// when there is no file.
bool readProfileIni(ProfileItemData *record, const QString &path);
// Saves a modified record to its own file (a record that is not modified is
// left alone and counts as saved); with `makeIcon` the picture is drawn anew
// first. A saved record is no longer modified. False when the file could not
// be written; the record then keeps its date, picture, fingerprint and its
// modified flag, and `error`, when given, names the file and the reason.
bool writeProfileIni(ProfileItemData *record, bool makeIcon, QString *error = nullptr);
// Writes only the record's name into its file; false when the file is
// missing or cannot be written, with `error` as above.
bool writeProfileName(const ProfileItemData *record, QString *error = nullptr);

// The value of group/key as text, "" when missing (an empty group names the
// keys outside any group).
QString readIniValue(QSettings &settings, const QString &group, const QString &key);
void writeIniValue(QSettings &settings, const QString &group, const QString &key,
                   const QString &value);
// A new style record from one group; the caller owns it.
VESDKManager::V4Style *readStyleGroup(QSettings &settings, const QString &group);
// Writes one style as its group and returns the group's name.
QString writeStyleGroup(QSettings &settings, const VESDKManager::V4Style &style);
// The "StyleNames" value: the group names joined by commas, with a comma or
// backslash inside a name escaped by a backslash.
QString joinStyleNames(const QStringList &names);
// The group names of a "StyleNames" value; lists without a backslash split
// at every comma, as files written before the escaping do.
QStringList splitStyleNames(const QString &list);

// 32 upper-case hex digits over the style content (not the names, dates,
// header texts or pictures).
QString profileFingerprint(const ProfileItemData &record);
// Draws the profile's sample "T" with its own styles into `IconData`.
void makeProfileIcon(ProfileItemData *record);
// RGBA <-> BGRA in place for a width x height buffer of 4-byte pixels.
void swapRedBlue(uint8_t *buffer, int width, int height);

// "&H" and eight hex digits.
bool isAssColourText(const QString &text);
// A "data:image/png;base64," picture; null when empty, not a picture, or
// larger than the biggest picture a profile may carry.
QImage decodeProfileImage(const QString &text);
// The row picture of a profile: the base64 text after the first comma of
// `IconData`, in whatever picture format it holds; null when it is not a
// picture or far larger than a row picture.
QImage decodeProfileIcon(const QString &iconData);
