// The editor's helper jobs: speech recognition of the project's media into
// the subtitle row, and translation of the subtitle row. Both run the helper
// program behind a busy overlay and judge each run only by the file it left.

#include "media/MediaObject.h"

#include "app/services/MainWindowServices.h"
#include "common/HelperLeftovers.h"
#include "common/ProgramPaths.h"
#include "common/QCommonUtils.h"
#include "common/SoundExtraction.h"
#include "common/SrtFormat.h"
#include "common/StepFailure.h"
#include "common/TargetLanguages.h"
#include "engine/CItemlistInterface.h"
#include "engine/CLibassConvert_Interface.h"
#include "engine/CMediaManagerInterface.h"
#include "engine/CRenderInterface.h"
#include "engine/CSubTitleItem.h"
#include "engine/CVideoItemInterface.h"
#include "media/MediaJobProcess.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "widgets/MyQMessageBox.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QSettings>

#include <cjson/cJSON.h>

#include <memory>

using MyQtCustom::QCommonUtils;

namespace {

// Work files of one job: unique to it, so no job ever takes another's (or an
// earlier run's) file for its result.
QString workFile(const QString &stem, const QString &extension)
{
    static int serial = 0;
    const QString name = stem + QLatin1Char('-') +
                         QString::number(QCoreApplication::applicationPid()) + QLatin1Char('-') +
                         QString::number(++serial) + extension;
    return QCommonUtils::PathInFolder(QCommonUtils::GetMainTempFolder(QStringLiteral("temp")),
                                      name);
}

qint64 fileSize(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

// A helper killed while it worked (the window closed, the program asked to
// end) leaves its temporary files beside its output: they go too.
void removeFiles(std::initializer_list<QString> paths)
{
    for (const QString &path : paths)
        HelperLeftovers::remove(path);
}

QString setting(const char *key)
{
    const QSettings settings(QCommonUtils::OrganizationName(), QCommonUtils::ApplicationName());
    return settings.value(QLatin1String(key), QStringLiteral("Auto")).toString();
}

QString jsonString(const cJSON *node)
{
    return cJSON_IsString(node) && node->valuestring ? QString::fromUtf8(node->valuestring)
                                                     : QString();
}

} // namespace

QString MediaObject::recognitionAction(const QString &setting, int attempt)
{
    if (setting.contains(QLatin1String("Offline-Whisper"), Qt::CaseInsensitive))
        return QString();
    if (setting.contains(QLatin1String("Online-Server2"), Qt::CaseInsensitive))
        return QStringLiteral("jianyingasr");
    if (setting.contains(QLatin1String("Online-Server1"), Qt::CaseInsensitive))
        return QStringLiteral("bcutasr");
    return attempt == 0 ? QStringLiteral("bcutasr") : QStringLiteral("jianyingasr");
}

QString MediaObject::translatorName(const QString &setting, int attempt)
{
    if (setting.contains(QLatin1String("Online-GoogleServer"), Qt::CaseInsensitive))
        return QStringLiteral("goole");
    if (setting.contains(QLatin1String("Online-Server1"), Qt::CaseInsensitive))
        return QStringLiteral("bing");
    return attempt == 0 ? QStringLiteral("bing") : QStringLiteral("goole");
}

// ---- Speech recognition --------------------------------------------------------

void MediaObject::generateSubtitleAI()
{
    if (refuseWhileRowIsFilled())
        return;
    VESDKManager::CVideoItemInterface *mainItem =
        VESDKManager::CMediaManagerInterface::getInstance()->getMainVideoItem();
    if (!mainItem) {
        information(QString(), tr("There is no video/audio in the current project. Please "
                                  "import the video or audio first."));
        return;
    }
    const MyUtilsDecoder::VACoderINFO *info = mainItem->getMediaInfo();
    if (!info || info->bAudioStream == 0) {
        information(QString(), tr("The current project video does not have an audio stream, "
                                  "so subtitles cannot be extracted through sound."));
        return;
    }
    TrackLine *line = subtitleLine();
    if (line && !line->isEmpty()) {
        const int answer = MyQMessageBox::information(
            tr("Important"),
            tr("Using AI to generate subtitles (warning: subtitle items on the original "
               "timeline will be deleted), do you still want to continue generating? "),
            tr("Yes, Generate"), tr("No"), QPixmap());
        if (answer != 1)
            return;
    }
    const QString media = QString::fromStdString(mainItem->getFileName());
    if (!QFileInfo::exists(media)) {
        information(
            QString(),
            tr("The media file %1 cannot be found.").arg(MyQMessageBox::escapeOutsideText(media)));
        return;
    }
    generateSubtitleByHelper(media);
}

bool MediaObject::offerSubtitleAI(const QString &path)
{
    const int answer = MyQMessageBox::information(
        tr("Prompt"),
        tr("No subtitle files? Do you want to use AI to generate subtitle files and import "
           "them into the software? "),
        tr("Generate using AI"), tr("No"), QPixmap());
    return answer == 1 && generateSubtitleByHelper(path);
}

bool MediaObject::generateSubtitleByHelper(const QString &path)
{
    const RowClaim claim(this, RowFill::Recognition);
    if (!claim.isHeld())
        return false;
    const QString media = QFileInfo(path).absoluteFilePath();
    const QString stem = QCommonUtils::GetStringMD5(media);
    const QString audio = workFile(stem, QStringLiteral(".wav"));
    const QString result = workFile(stem, QStringLiteral(".srt"));
    removeFiles({audio, result});
    const QString title = tr("Generation subtitle ");

    if (!audio.isEmpty()) {
        const MediaJobProcess::Outcome extraction =
            MediaJobProcess::extractAudio(media, audio, mainWindow(), tr("Generating"));
        if (extraction.cancelled) {
            removeFiles({audio});
            return false;
        }
        if (!extraction.failure.isEmpty()) {
            removeFiles({audio});
            // Media without sound reaches here through the offer after an import.
            const QString known =
                SoundExtraction::knownFailure(QString::fromUtf8(extraction.output));
            information(title,
                        known.isEmpty()
                            ? tr("Subtitle generation failed. (Extracting audio stream failed: "
                                 "%1)")
                                  .arg(MyQMessageBox::escapeWrappingPaths(extraction.failure))
                            : tr("Subtitle generation failed. (%1)").arg(known));
            return false;
        }
    }
    if (fileSize(audio) < 512) {
        removeFiles({audio});
        information(title, tr("Subtitle generation failed. (Extracting audio stream failed.)"));
        return false;
    }

    const QString choice = setting("GenerateAI");
    bool recognised = false;
    QString failure;
    for (int attempt = 0; attempt < 2 && !recognised; ++attempt) {
        const QString action = recognitionAction(choice, attempt);
        if (action.isEmpty())
            break;
        removeFiles({result});
        const MediaJobProcess::Outcome recognition = MediaJobProcess::run(
            GetEdgeTTSExePath(), {"--action", action, "--input", audio, "--output", result},
            mainWindow(), tr("Generating"), StepFailure::Program::Helper);
        if (recognition.cancelled) {
            removeFiles({audio, result});
            return false;
        }
        recognised = fileSize(result) >= 32;
        if (!recognised) {
            failure = helperFailure(recognition, QString());
            // A helper that is not there, or says that trying again cannot
            // help (no speech in the sound), is not asked a second time.
            if (!recognition.started || recognition.permanent)
                break;
        }
    }
    removeFiles({audio});
    // The row is replaced only by a result with at least one cue, and only in
    // the project the recognition was asked for.
    const ReadOutcome read =
        recognised ? readSubtitleFile(result, claim, false) : ReadOutcome::Kept;
    removeFiles({result});
    if (read == ReadOutcome::Discarded) {
        information(title, tr("Subtitle generation failed. (%1)")
                               .arg(tr("Another project was opened while the subtitles were "
                                       "generated.")));
        return false;
    }
    if (read != ReadOutcome::Replaced) {
        information(title, failure.isEmpty()
                               ? tr("Subtitle generation failed. (AI generation failed.)")
                               : tr("Subtitle generation failed. (%1)").arg(failure));
        return false;
    }
    information(title, tr("Subtitle generate success."));
    return true;
}

QString MediaObject::helperFailure(const MediaJobProcess::Outcome &outcome, const QString &language)
{
    if (outcome.failure.isEmpty())
        return QString();
    if (!outcome.started)
        return MyQMessageBox::escapeOutsideText(outcome.failure);
    const QString known =
        StepFailure::knownHelperFailure(outcome.failure, TargetLanguages::nameOf(language));
    return MyQMessageBox::escapeOutsideText(
        known.isEmpty() ? tr("The helper program failed: %1").arg(outcome.failure) : known);
}

// ---- Translation -----------------------------------------------------------------

void MediaObject::translateSubtitleAI(const QString &language)
{
    // Whoever started it, the pictures and the selected item show the
    // result; a job that applied results has shown them already.
    if (!translateSubtitleByHelper(language))
        showTranslations();
}

void MediaObject::showTranslations()
{
    VESDKManager::CLibassConvert_Interface::GetInstance()->SetParamChange();
    VESDKManager::CRenderInterface::getInstance()->froceUpdateRender();
    if (MainWindowServices *services = MainWindowServices::instance())
        services->refreshCurrentItem();
}

bool MediaObject::translateSubtitleByHelper(const QString &language)
{
    const QString title = tr("Translate subtitle ");
    const QString source = workFile(QStringLiteral("tmptranslate"), QStringLiteral(".srt"));
    const QString result = workFile(QStringLiteral("tmptranslate"), QStringLiteral(".json"));
    removeFiles({source, result});

    // Blocks in file order, each remembered by its item's engine id: the item
    // is looked up again after the wait, never through a kept pointer. The
    // file holds each text as every reader gets it back (no blank lines,
    // lines that read like time lines marked), and a result is compared with
    // the item's text read the same way.
    QVector<SubtitleEntry> blocks;
    QVector<qint64> blockIds;
    if (VESDKManager::CItemlistInterface *list = subtitleList()) {
        for (VESDKManager::CItemBaseInterface *item : *list->getItemList()) {
            auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
            if (!subtitle)
                continue;
            blocks.append({subtitle->TimeLineStartPos, subtitle->TimeLineEndPos,
                           QString::fromStdString(subtitle->text), QString()});
            blockIds.append(subtitle->id);
        }
    }
    if (blocks.isEmpty()) {
        information(title, tr("Generation failed. (Maybe timeline track not had subtitles.)"));
        return false;
    }
    QString error;
    if (source.isEmpty() ||
        !SubtitleFileWriter::writeFile(
            source, SubtitleFileWriter::withByteOrderMark(SubtitleFileWriter::srtText(blocks, 2)),
            &error)) {
        information(title, tr("The work file %1 for the translation could not be written: %2")
                               .arg(MyQMessageBox::escapeOutsideText(source),
                                    MyQMessageBox::escapeOutsideText(error)));
        return false;
    }

    MainWindowServices *services = MainWindowServices::instance();
    TimeLineWidget *timeline = services ? services->timeline() : nullptr;
    // No edit of the row may happen while the helper works on it.
    const bool timelineWasEnabled = timeline && timeline->isEnabled();
    if (timelineWasEnabled)
        timeline->setEnabled(false);
    const QString choice = setting("TranslateAI");
    bool translated = false;
    bool cancelled = false;
    QString failure;
    for (int attempt = 0; attempt < 2 && !translated; ++attempt) {
        removeFiles({result});
        const MediaJobProcess::Outcome translation = MediaJobProcess::run(
            GetEdgeTTSExePath(),
            {"--action", "srttranlate", "--translator", translatorName(choice, attempt),
             "--language", language, "--input", source, "--output", result},
            mainWindow(), tr("Generating"), StepFailure::Program::Helper);
        cancelled = translation.cancelled;
        translated = !cancelled && fileSize(result) >= 32;
        if (translated || cancelled)
            break;
        failure = helperFailure(translation, language);
        // A helper that is not there, or a language it cannot reach, fails
        // the same way a second time.
        if (!translation.started || translation.permanent)
            break;
    }
    if (timelineWasEnabled && timeline)
        timeline->setEnabled(true);
    removeFiles({source});
    if (cancelled) {
        removeFiles({result});
        return false;
    }
    if (!translated && !failure.isEmpty()) {
        removeFiles({result});
        information(title, tr("Subtitle Translate failed. (%1)").arg(failure));
        return false;
    }

    QByteArray json;
    QFile file(result);
    if (translated && file.open(QIODevice::ReadOnly))
        json = file.readAll();
    file.close();
    removeFiles({result});
    const int nul = json.indexOf('\0');
    std::unique_ptr<cJSON, decltype(&cJSON_Delete)> root(
        cJSON_Parse(nul < 0 ? json.constData() : json.left(nul).constData()), cJSON_Delete);
    if (!translated || !root) {
        information(title, tr("Subtitle Translate failed. (AI translate failed.)"));
        return false;
    }

    QHash<qint64, VESDKManager::CSubTitleItem *> current;
    if (VESDKManager::CItemlistInterface *list = subtitleList())
        for (VESDKManager::CItemBaseInterface *item : *list->getItemList())
            if (auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item))
                current.insert(subtitle->id, subtitle);

    QSet<qint64> applied; // the items that took a result
    const std::string code = language.toUtf8().toStdString();
    for (const cJSON *member = root->child; member; member = member->next) {
        bool numeric = false;
        const int block =
            member->string ? QString::fromUtf8(member->string).toInt(&numeric, 10) : 0;
        QString original;
        QString translation;
        bool hasTranslation = false;
        for (const cJSON *field = member->child; field; field = field->next) {
            if (!field->string)
                continue;
            if (qstrcmp(field->string, "original_subtitle") == 0) {
                original = jsonString(field);
            } else if (qstrcmp(field->string, "translated_subtitle") == 0) {
                translation = jsonString(field);
                hasTranslation = cJSON_IsString(field);
            }
        }
        VESDKManager::CSubTitleItem *item = numeric && block >= 1 && block <= blockIds.size()
                                                ? current.value(blockIds.at(block - 1), nullptr)
                                                : nullptr;
        if (!item || !hasTranslation ||
            SrtFormat::normalizedText(QString::fromStdString(item->text)) !=
                SrtFormat::normalizedText(original))
            continue;
        item->setTranslation(translation.toUtf8().toStdString(), code);
        applied.insert(item->id);
    }
    if (applied.isEmpty()) {
        information(title, tr("Subtitle Translate failed. (AI translate failed.)"));
        return false;
    }
    // The new translations show while the message is up, the selected
    // item's in the side panel too.
    showTranslations();
    // A subtitle the helper could not read, or whose result does not fit it,
    // keeps its translation; the others are not held back by it.
    const int untranslated = blocks.size() - applied.size();
    information(
        title,
        tr("Subtitle translate success. %n subtitle(s) translated", nullptr, applied.size()) +
            (untranslated ? tr(", %n could not be translated.", nullptr, untranslated)
                          : QStringLiteral(".")));
    return true;
}
