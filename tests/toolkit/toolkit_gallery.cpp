// Shows the toolkit page with cards in each state, for looking at by eye (not
// run by ctest). Run it in a scratch HOME, e.g. through tests/isolate.sh with
// a display: it quits by itself after the given number of seconds (default 20).
#include "ToolkitFixtures.h"
#include "common/ProgramPaths.h"

#include "common/GlobalUserData.h"
#include "tests/support/LocalHttpServer.h"
#include "toolkit/ToolKitItemWidget.h"
#include "toolkit/ToolKitListWidget.h"
#include "toolkit/ToolKitManagerWidget.h"
#include "widgets/MyTempButton2.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QTimer>

using namespace ToolkitFixtures;
using TestSupport::LocalHttpServer;

namespace {

// Draws a 64 x 64 icon, a rounded square in the given colour with one white letter centred on it,
// and returns it as a PNG data address, which is the form the records carry in Icon_Data.
QString iconData(const QColor &colour, const QString &letter)
{
    QImage image(64, 64, QImage::Format_ARGB32);
    // The corners outside the rounded square stay transparent, since a new QImage holds undefined
    // pixels until it is filled.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    // A 4-pixel margin on every side: 4 + 56 + 4 = 64, with corners of radius 12.
    painter.drawRoundedRect(4, 4, 56, 56, 12, 12);
    painter.setPen(Qt::white);
    QFont font("Liberation Sans", 28, QFont::Bold);
    painter.setFont(font);
    painter.drawText(image.rect(), Qt::AlignCenter, letter);
    // The painter must end before the image is saved, or the save could miss what was drawn.
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // The image goes through a QBuffer into memory, so no file is written; a failed save leaves an
    // empty payload after the prefix.
    return "data:image/png;base64," + QString::fromLatin1(png.toBase64());
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    initProgram();
    // The global user data must exist before any toolkit widget is built, and the language is set
    // to EN so that the cards show their English texts.
    GlobalUserData::createInstace(nullptr, "Velmorin", "Halcrest", "HC", "1.0.0");
    GlobalUserData::getInstance()->setLanguage("EN");
    // A first argument that is not a number gives toInt() == 0, so the quit timer below fires on
    // the first pass of the event loop; with no argument the window stays for 20 seconds.
    const int seconds = argc > 1 ? QString(argv[1]).toInt() : 20;

    QTemporaryDir appDir;
    // Program files are looked up under this temporary folder, so the data/ files written below
    // are the ones the page reads, and the folder is removed when main returns.
    g_AppDirPath = appDir.path();
    const QString data = appDir.path() + "/data/";

    LocalHttpServer server;
    // Without a server the "Audio Cleaner" card has nothing to download, so the gallery gives up
    // with exit code 1.
    if (!server.start())
        return 1;
    // The web server is set to the port LocalHttpServer::closedPort() gives, the same address the
    // card tests use for a download that fails, so the cards come from the files written below.
    setWebServer("http://127.0.0.1:" + QString::number(LocalHttpServer::closedPort()));
    // 4000 bytes sent as 100-byte chunks 250 ms apart: 40 chunks, about 10 s, so the progress on
    // the card is long enough to watch.
    LocalHttpServer::Response slow = LocalHttpServer::Response::ok(QByteArray(4000, 'x'));
    slow.chunkSize = 100;
    slow.chunkIntervalMs = 250;
    server.setRoute("/pkg/big.zip", slow);

    // An installed toolkit: its settings store names an existing program.
    const QString program = appDir.path() + "/installed/run";
    // The first card's settings store names this file as its program, and the file exists, so that
    // card shows the installed state.
    writeFile(program, "#!/bin/sh\n");
    QSettings("VelmorinDemo", "Subtitler").setValue("ExecuteFilename", program);
    // The installer name follows the pattern seen in the card tests, title without spaces and then
    // version without dots: "Recorder" and "1.0" give Recorder10.exe, which puts the fourth card
    // in its installer state.
    writeFile(MyQtCustom::QCommonUtils::PathInFolder(
                  MyQtCustom::QCommonUtils::GetUpdateTempFolder(), "Recorder10.exe"),
              "x");

    // Six cards, one per state: installed, free and not installed, help link only, installer
    // waiting, downloading, and a card with only a title and description.
    const QList<Fields> cards{
        {{"PRODUCTINFO_COMPANY", "VelmorinDemo"},
         {"PRODUCTINFO_NAME", "Subtitler"},
         {"Title", "Subtitle Studio"},
         {"Desc", "Installed: the card opens the program."},
         {"FileMD5", "0123456789abcdef0123456789abcdef"},
         {"Icon_Data", iconData(QColor("#3b7ddd"), "S")},
         {"UIBtncolor", "#3b7ddd"},
         {"UIBtnlightcolor", "#5a95ea"}},
        {{"PRODUCTINFO_COMPANY", "VelmorinDemo"},
         {"PRODUCTINFO_NAME", "Converter"},
         {"Title", "Video Converter"},
         {"Desc", "Not installed yet: free of charge, offered "
                  "for download."},
         {"FileMD5", "11112222333344445555666677778888"},
         {"Free", "True"},
         {"DownloadURL1", "http://127.0.0.1:1/none.zip"},
         {"Icon_Data", iconData(QColor("#e0703a"), "V")}},
        {{"PRODUCTINFO_COMPANY", "VelmorinDemo"},
         {"PRODUCTINFO_NAME", "Guide"},
         {"Title", "Online Guide"},
         {"Desc", "Only a help page: the card offers More..."},
         {"HelpLink", "https://velmorin.example/guide"},
         {"Icon_Data", iconData(QColor("#7a5bd6"), "G")}},
        {{"PRODUCTINFO_COMPANY", "VelmorinDemo"},
         {"PRODUCTINFO_NAME", "Recorder"},
         {"Title", "Recorder"},
         {"Version", "1.0"},
         {"Desc", "An installer is waiting in the download folder."},
         {"FileMD5", "99998888777766665555444433332222"},
         {"Icon_Data", iconData(QColor("#2a9d8f"), "R")}},
        {{"PRODUCTINFO_COMPANY", "VelmorinDemo"},
         {"PRODUCTINFO_NAME", "Big"},
         {"Title", "Audio Cleaner"},
         {"Desc", "Downloading: the progress shows on the card."},
         {"FileMD5", "aaaabbbbccccddddeeeeffff00001111"},
         {"DownloadURL1", server.url("/pkg/big.zip")},
         {"Icon_Data", iconData(QColor("#c23b5a"), "A")}},
        {{"Title", "Plain <b>Tool</b>"}, {"Desc", "Title only, no icon: shown as plain text."}},
    };
    QStringList entries;
    // Each card becomes its own toolkits_static_<i>.xml under data/, and the list file names them
    // in order, so the page shows the cards in the order given here.
    for (int i = 0; i < cards.size(); ++i) {
        const QString name = QString("toolkits_static_%1.xml").arg(i);
        entries << name;
        writeFile(data + name, description(cards.at(i)));
    }
    writeFile(data + "toolkits_static_list.xml", list(entries));

    QWidget window;
    // 1106 x 676 is the window size; the page sits 12 pixels in on each side (1106 - 24 = 1082
    // wide) and is one pixel shorter than the window.
    window.resize(1106, 676);
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window,
                     QColor(SkinHelper_QSetting::GetInstance()->GetSkinValue("main", "bgcolor")));
    window.setPalette(palette);
    ToolKitManagerWidget page(&window);
    page.setGeometry(12, 0, 1106 - 24, 676 - 1);
    // Layout, style and texts are set before the window is shown, and the list is loaded last,
    // once the page has its geometry.
    page.layoutWidgets();
    page.updateStyleSheet();
    page.retranslateUi();
    window.show();
    page.show();
    page.raise();
    page.reloadList();

    // After 1.5 s the cards exist, so the one titled "Audio Cleaner" is found and its download is
    // started by hand; the reference to page stays valid because page lives until exec() returns.
    QTimer::singleShot(1500, [&page] {
        for (ToolKitItemWidget *card : page.listWidget()->cards()) {
            if (card->record()->Title == "Audio Cleaner")
                card->startDownload();
        }
    });
    // The download route needs about 10 s after the 1.5 s start, so with the default of 20 s the
    // finished state is also on screen before the gallery quits.
    QTimer::singleShot(seconds * 1000, &application, &QApplication::quit);
    return application.exec();
}
