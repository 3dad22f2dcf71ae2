#include "MediaTestSupport.h"

#include "TestSupport.h"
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

} // namespace MediaTest
