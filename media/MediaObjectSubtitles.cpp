// The subtitle file side of the media object: importing a subtitle file and
// exporting the subtitle row as SRT, ASS or plain text.

#include "media/MediaObject.h"

#include "app/project/ProjectConfig.h"
#include "app/services/MainWindowServices.h"
#include "common/QCommonUtils.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "timeline/TrackLine.h"
#include "widgets/MyQMessageBox.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>

using MyQtCustom::QCommonUtils;

void MediaObject::importSubtitle(const QString &path)
{
    // The claim lasts for the whole import, through the dialog and the read; when the row is
    // already held by another fill, the user is asked nothing.
    const RowClaim claim(this, RowFill::Import);
    if (!claim.isHeld())
        return;
    VESDKManager::CItemlistInterface *list = subtitleList();
    // The warning is built only when the row already holds items; an empty question makes
    // chooseImportFile skip the message box.
    const QString question =
        list && !list->getItemList()->empty()
            ? tr("The current project already has subtitles. If you import the subtitle file "
                 "again, the original subtitles in the project will be cleared.")
            : QString();
    const QString file =
        chooseImportFile(path, question, tr("Select Subtitle File"), tr("Subtitle (*.srt *.vtt)"));
    if (!file.isEmpty())
        readSubtitleFile(file, claim, true);
}

// Returns an empty string when the user declines the warning or closes the dialog. A given path
// skips the dialog but not the warning, so an import from a path still asks before the row is
// cleared.
QString MediaObject::chooseImportFile(const QString &path, const QString &question,
                                      const QString &caption, const QString &filter)
{
    // Only an answer of 1 goes on; any other answer cancels the import.
    if (!question.isEmpty() &&
        MyQMessageBox::information(QString(), question, tr("Continue import"), tr("Cancel import"),
                                   QPixmap()) != 1)
        return QString();
    if (!path.isEmpty())
        return path;
    const QString key = QStringLiteral("lastaddvideofolder");
    const QString file =
        QFileDialog::getOpenFileName(nullptr, caption, QCommonUtils::GetDefaultPath(key), filter);
    // The folder is remembered with its trailing slash, so for C:/subs/a.srt the stored value is
    // C:/subs/. A name with no slash gives lastIndexOf -1, so left(0) stores an empty string.
    if (!file.isEmpty())
        QCommonUtils::SetUserUsedPath(key, file.left(file.lastIndexOf(QLatin1Char('/')) + 1));
    return file;
}

// Uses the project's name when it has one, and otherwise the last part of the project folder.
// Without services it returns an empty string.
QString MediaObject::projectName() const
{
    MainWindowServices *services = MainWindowServices::instance();
    ProjectConfig *project = services ? services->project() : nullptr;
    if (project && !project->projectName().isEmpty())
        return project->projectName();
    return services ? QFileInfo(services->projectFolder()).fileName() : QString();
}

QString MediaObject::exportFolder() const
{
    const QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    const QString folder = settings.value(QStringLiteral("lastexportfolder")).toString();
    // An unset or empty setting gives the desktop folder.
    return folder.isEmpty() ? QCommonUtils::DesktopFolder() : folder;
}

// Returns the first free name. With base.srt taken it tries base-0.srt, then base-1.srt, and so on
// until one does not exist.
QString MediaObject::proposeFileName(const QString &base, const QString &extension)
{
    QString candidate = base + extension;
    for (int n = 0; QFile::exists(candidate); ++n)
        candidate = base + QLatin1Char('-') + QString::number(n) + extension;
    return candidate;
}

void MediaObject::exportSRT()
{
    exportSubtitleFile(QStringLiteral(".srt"), tr("Subtitle (*.srt)"));
}

void MediaObject::exportASS()
{
    exportSubtitleFile(QStringLiteral(".ass"), tr("Subtitle (*.ass)"));
}

void MediaObject::exportTXT()
{
    exportSubtitleFile(QStringLiteral(".txt"), tr("Text (*.txt)"));
}

void MediaObject::exportSubtitleFile(const QString &extension, const QString &filter)
{
    QString folder = exportFolder();
    // Chopping the slash keeps a stored folder that ends in one from giving a doubled slash in the
    // proposal.
    if (folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    const QString proposal = proposeFileName(folder + QLatin1Char('/') + projectName(), extension);
    const QString path = QFileDialog::getSaveFileName(nullptr, tr("Save file"), proposal, filter);
    // A cancelled dialog gives an empty path, and the export ends with nothing written.
    if (path.isEmpty() || refuseProjectFile(path))
        return;

    QString text;
    if (extension == QLatin1String(".ass")) {
        // Up to its first zero byte.
        const std::string script =
            VESDKManager::CLibassConvert_Interface::GetInstance()->ExporttoAssText();
        text = QString::fromUtf8(script.c_str());
    } else {
        // SRT and plain text are both built from the row's entries in the engine's current show
        // mode.
        const int showMode =
            VESDKManager::CLibassConvert_Interface::GetInstance()->getSubtitleShowMode();
        const QVector<SubtitleEntry> entries = subtitleEntries();
        text = extension == QLatin1String(".srt")
                   ? SubtitleFileWriter::srtText(entries, showMode)
                   : SubtitleFileWriter::plainText(entries, showMode);
    }
    QString error;
    // Every format gets a byte order mark. A failed write is reported with the writer's error
    // text, and a successful one shows no message.
    if (!SubtitleFileWriter::writeFile(path, SubtitleFileWriter::withByteOrderMark(text), &error)) {
        information(QString(), tr("The file %1 could not be written: %2")
                                   .arg(MyQMessageBox::escapeOutsideText(path),
                                        MyQMessageBox::escapeOutsideText(error)));
    }
}
