#include "MediaTestSupport.h"

#include "TestSupport.h"
#include "engine/CItemlistInterface.h"
#include "engine/CSubTitleItem.h"
#include "timeline/TrackLine.h"

#include <QFile>
#include <QFileDialog>

#include <algorithm>

namespace MediaTest {

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

MyQtCustom::ModalResponder::Answer chooseFile(const QString &path, QString *proposal)
{
    return [path, proposal](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        // Anything else is turned down: the caller then misses its file.
        if (!dialog) {
            MyQtCustom::ModalResponder::reject()(modal);
            return;
        }
        if (proposal)
            *proposal = dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept");
    };
}

double median(QVector<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

bool runToEnd(const QString &program, const QStringList &arguments)
{
    return TestSupport::runProgram(program, arguments, nullptr, -1) == 0;
}

MediaFixture::MediaFixture(const QString &projectFolder)
{
    panel.services.media = &media;
    panel.services.folder = projectFolder;
}

MediaFixture::~MediaFixture()
{
    subtitleLine()->removeAllTrackItems();
    videoLine()->removeAllTrackItems();
    panel.services.media = nullptr;
}

QStringList MediaFixture::subtitleRow() const
{
    QStringList texts;
    for (VESDKManager::CItemBaseInterface *item : *subtitleLine()->SDKTracklist->getItemList()) {
        auto *subtitle = dynamic_cast<VESDKManager::CSubTitleItem *>(item);
        texts << QStringLiteral("%1-%2:%3")
                     .arg(item->TimeLineStartPos)
                     .arg(item->TimeLineEndPos)
                     .arg(subtitle ? QString::fromStdString(subtitle->text) : "?");
    }
    return texts;
}

void MediaFixture::fillSubtitleRow(const QStringList &texts)
{
    qint64 start = 0;
    for (const QString &text : texts) {
        TimelineTest::addSubtitle(subtitleLine(), text, start, start + 900000);
        start += 1000000;
    }
}

} // namespace MediaTest
