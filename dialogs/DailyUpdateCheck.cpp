/*
 * Gives the start-up update check one turn a day through the settings store. The day is recorded
 * before the two switches are read, so a day with checks turned off still uses up its turn.
 */
#include "dialogs/DailyUpdateCheck.h"

#include "common/QCommonUtils.h"

#include <QDate>
#include <QSettings>

using MyQtCustom::QCommonUtils;

bool DailyUpdateCheck::takeTodaysTurn()
{
    QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    const QDate today = QDate::currentDate();
    // A missing key falls back to a fixed past date and a malformed one parses to an invalid date;
    // neither equals today.
    const QDate last = QDate::fromString(
        settings.value("LastCheckUpgradeDate1", "2020-10-10").toString(), "yyyy-MM-dd");
    if (last == today)
        return false;
    settings.setValue("LastCheckUpgradeDate1", today.toString("yyyy-MM-dd"));
    // Both switches count: the start-up one and the preferences' check box.
    return settings.value("Automatically", "1").toString().toInt() == 1 &&
           settings.value("AutoCheckUpdate").toString() != "FALSE";
}
