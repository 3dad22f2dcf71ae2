#include "app/MainWidget.h"

#include "app/FirstShowWidget.h"
#include "app/TopWidget.h"
#include "app/project/MyUndoCommand.h"
#include "app/project/ProjectConfig.h"
#include "app/services/MediaOperations.h"
#include "common/GlobalUserData.h"
#include "common/QCommonUtils.h"
#include "dialogs/CheckUpgradeDialog.h"
#include "dialogs/DailyUpdateCheck.h"
#include "media/MediaObject.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "style/AttrabuteWidget.h"
#include "timeline/CTrackItem.h"
#include "timeline/PlayWidget.h"
#include "timeline/TimeLineToolsBarWidget.h"
#include "timeline/TimeLineWidget.h"
#include "timeline/TrackLine.h"
#include "toolkit/ToolsMainWidget.h"
#include "tools/VoiceData.h"
#include "widgets/MyQMessageBox.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QPixmap>
#include <QResizeEvent>
#include <QScreen>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include <algorithm>
#include <cmath>

using MyQtCustom::UiScale;

using MyQtCustom::QCommonUtils;

MainWidget *g_MainWidget = nullptr;

namespace {

const char *const kProductCode = "HC";
const char *const kVersion = "1.0.41";

QString skinValue(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

} // namespace

ToolsDrop sortToolsDrop(const QList<QUrl> &urls)
{
    ToolsDrop drop;
    for (const QUrl &url : urls) {
        const QString file = url.toLocalFile();
        if (file.isEmpty())
            continue;
        if (QCommonUtils::CheckfileIsVideo(file))
            drop.videoFiles << file;
        else if (QCommonUtils::CheckfileIsSubtitle(file))
            drop.subtitleFiles << file;
    }
    return drop;
}

QList<ProjectDropFile> sortProjectDrop(const QList<QUrl> &urls)
{
    QList<ProjectDropFile> files;
    for (const QUrl &url : urls) {
        const QString file = url.toLocalFile();
        if (file.isEmpty())
            continue;
        const QString suffix = QFileInfo(file).suffix().toLower();
        if (suffix == "srt" || suffix == "vtt")
            files << ProjectDropFile{file, true};
        else if (QCommonUtils::CheckfileIsVideo(file) || QCommonUtils::CheckfileIsMusic(file))
            files << ProjectDropFile{file, false};
    }
    return files;
}

MainWidget::MainWidget(QWidget *parent) : QWidget(parent)
{
    m_parent = parent;
    registerMainWindow();
    MyQtCustom::UiScale::setFactor(QCommonUtils::GetScaleDxy(this));
    m_maximized = false;

    SkinHelper_QSetting::GetInstance()->SetSkinConfigFile(":/skin/default.ini");

    resetNormalGeometry();
    // The language sets the interface font, which waits for start-up's font
    // worker: what needs no font is done before it.
    TopWidget::applyStartupLanguage();
    setProductPageAddress();

    createWidgets();
    resetLayout();
    loadSkin();
    retranslateUi();

    qDebug("Soft Name: %s", "Halcrest");
    qDebug("Current Version: %s", kVersion);
    // The start page stays up until the user picks a mode.
    QTimer::singleShot(4800, this, &MainWidget::firstCheckUpdate_slots);
}

MainWidget::~MainWidget()
{
    delete m_media;
    delete m_project;
    if (g_MainWidget == this) {
        g_MainWidget = nullptr;
        setInstance(nullptr, nullptr);
    }
}

void MainWidget::registerMainWindow()
{
    // The window is reached three ways: this pointer, the dialog parent with the
    // service interface, and the application-wide object. They are set here
    // together, once, so they can never disagree.
    g_MainWidget = this;
    setInstance(this, topLevel());
    GlobalUserData::createInstace(topLevel(), "Velmorin", "Halcrest", kProductCode, kVersion, false,
                                  QStringList());
}

MainWidget *MainWidget::getInstance()
{
    return g_MainWidget;
}

void MainWidget::pushUndoCommand(const QString &record)
{
    if (MyUndoCommand *command = MyUndoCommand::create(record, timeline(), m_undoStack))
        m_undoStack->push(command);
}

void MainWidget::currentSelectItem_slots(CTrackItem *item, TrackLine *trackline)
{
    m_currentItem = item;
    m_currentLine = trackline;
    refreshCurrentItem();
}

void MainWidget::refreshCurrentItem()
{
    if (m_toolBar)
        m_toolBar->updateItemButtonState();
    if (m_sidePanel)
        m_sidePanel->setCurrentItem(m_currentItem, m_currentLine);
    if (m_player)
        m_player->setCurrentItem(m_currentItem ? m_currentItem->sdkItem : nullptr);
}

QList<QWidget *> MainWidget::editorWidgets() const
{
    QList<QWidget *> widgets;
    for (QWidget *widget :
         {static_cast<QWidget *>(m_player), static_cast<QWidget *>(m_sidePanel), m_timelineArea,
          static_cast<QWidget *>(m_toolBar), static_cast<QWidget *>(m_timeline)})
        if (widget)
            widgets << widget;
    return widgets;
}

QWidget *MainWidget::topLevel()
{
    return m_parent ? m_parent : this;
}

MediaOperations *MainWidget::mediaOperations()
{
    return m_media;
}

QString MainWidget::projectFolder() const
{
    return m_project ? m_project->projectFolder() : QString();
}

void MainWidget::createWidgets()
{
    m_project = new ProjectConfig;
    m_media = new MediaObject;
    m_undoStack = new QUndoStack(this);
    m_undoStack->setUndoLimit(50);
    m_container = new QWidget(this);
    m_topWidget = new TopWidget(this);
    m_toolsWidget = nullptr;
    // The editor's panels are made after the first paint or when they are
    // first needed (editor()).
    m_firstShowWidget = new FirstShowWidget(this);
    connect(m_firstShowWidget, SIGNAL(openproject(QString)), this,
            SLOT(openproject_slots(QString)));
    setAcceptDrops(true);
    m_currentItem = nullptr;
    m_currentLine = nullptr;
    // The constructor's texts pass lays the bar out.
    m_topWidget->showMenuControls(false);
    m_firstShowWidget->show();
    m_firstShowWidget->raise();
}

MainWidget *MainWidget::editor()
{
    if (m_player)
        return this;
    m_player = new PlayWidget(this);
    m_sidePanel = new AttrabuteWidget(this);
    m_timelineArea = new QWidget(this);
    m_toolBar = new TimeLineToolsBarWidget(this);
    m_timeline = new TimeLineWidget(this);
    connect(m_timeline, SIGNAL(currentSelectItem(CTrackItem *, TrackLine *)), this,
            SLOT(currentSelectItem_slots(CTrackItem *, TrackLine *)));
    // The preview lasts as long as the timeline: its length label follows the
    // end of every row, however the row changed.
    for (TrackLine *line : m_timeline->trackLines)
        connect(line, &TrackLine::extentChanged, m_player, &PlayWidget::showTimes);
    // The tool bar's translate pop-up offers the title bar's targets and runs
    // the chosen one like the title bar's own entry.
    connect(m_toolBar, &TimeLineToolsBarWidget::translateMenuRequested, this, [this](QMenu *menu) {
        m_topWidget->createTranslateMenu(menu);
        connect(menu, &QMenu::triggered, m_topWidget, &TopWidget::translateMenu_slots);
    });
    // They show dimmed under the start page and in the project mode, and stay
    // under the start page and the tools area.
    for (QWidget *widget : editorWidgets()) {
        widget->setVisible(m_mode != Mode::Tools);
        if (m_firstShowWidget)
            widget->stackUnder(m_firstShowWidget);
        if (m_toolsWidget)
            widget->stackUnder(m_toolsWidget);
    }
    // In the order of the window's own passes: sizes first, for the pictures
    // made to fit the buttons.
    layoutEditor();
    loadEditorSkin();
    retranslateEditor();
    return this;
}

void MainWidget::resetNormalGeometry()
{
    const int width = UiScale::scaled(1106);
    const int height = UiScale::scaled(676);
    QWidget *window = topLevel();
    window->resize(width, height);
    m_maximized = false;
    if (QScreen *screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        // Centred on the available area, whose origin may sit beside a panel.
        window->move(available.x() + (available.width() - window->width()) / 2,
                     available.y() + (available.height() - window->height()) / 2);
    }
    if (m_parent)
        setGeometry(0, 0, width, height);
}

void MainWidget::showMaximizedWindow()
{
    QWidget *window = topLevel();
    if (QScreen *screen = window->screen()) {
        const QRect available = screen->availableGeometry();
        window->resize(available.size());
        window->setGeometry(available);
        if (m_parent)
            setGeometry(0, 0, available.width(), available.height());
    } else {
        window->showMaximized();
    }
    m_maximized = true;
    QTimer::singleShot(20, this, &MainWidget::reLoadandLayout_slots);
}

void MainWidget::showMinimizedWindow()
{
    topLevel()->showMinimized();
}

bool MainWidget::closeWindow()
{
    if (!saveBeforeClose())
        return false;
    m_topWidget->stopAutoSaveTimer();
    m_closeSaved = true;
    const bool closed = topLevel()->close();
    m_closeSaved = false;
    return closed;
}

void MainWidget::closeOnSignal(int signalNumber)
{
    qInfo("Signal %d received: the program closes", signalNumber);
    m_topWidget->stopAutoSaveTimer();
    if (m_mode == Mode::Project) {
        m_player->stop();
        if (!m_project->SaveProject(true))
            qWarning("The project could not be saved before the program closed: %s",
                     qUtf8Printable(m_project->lastError()));
    }
    // The loops of running jobs end first, each stopping its program; the
    // window and its pages then go with the jobs they own.
    QCoreApplication::exit(0);
}

bool MainWidget::saveBeforeClose()
{
    if (m_mode != Mode::Project)
        return true;
    m_player->stop();
    if (m_project->SaveProject(true))
        return true;
    // Closing now would lose the edits since the last save: the user decides.
    const int answer = MyQMessageBox::warning(
        QString(),
        MyQMessageBox::escapeOutsideText(m_project->lastError()) + "<br>" +
            tr("Close anyway? The changes since the last save will be lost."),
        tr("Close"), tr("Cancel"), QPixmap());
    if (answer != 1)
        return false;
    m_project->closeUnsaved();
    return true;
}

void MainWidget::closeEvent(QCloseEvent *event)
{
    // The window frame's close button saves like the title bar's.
    if (!m_closeSaved && !saveBeforeClose()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void MainWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The window frame lets the user resize the window: the panels follow.
    // A window with a parent is laid out by that parent instead.
    if (m_container && !m_parent) {
        resetLayout();
        // The title bar places its text-sized buttons in its texts pass.
        m_topWidget->retranslateUi();
    }
}

void MainWidget::resetLayout()
{
    const int w = width();
    const int h = height();
    const int m = UiScale::scaled(12);
    const int T = UiScale::scaled(45);

    m_container->setGeometry(0, 0, w, h);
    m_topWidget->setGeometry(0, 0, w, T);
    if (m_toolsWidget) {
        m_toolsWidget->setGeometry(1, T, w - 2, h - 1 - T);
        m_toolsWidget->layoutWidgets();
    }
    if (m_firstShowWidget) {
        m_firstShowWidget->setGeometry(m, T, w - 2 * m, h - T - m);
        m_firstShowWidget->Layout();
    }
    m_topWidget->resetLayout();
    layoutEditor();
}

void MainWidget::layoutEditor()
{
    if (!m_player)
        return;
    const int w = width();
    const int h = height();
    const int m = UiScale::scaled(12);
    const int T = UiScale::scaled(45);
    const int L = UiScale::scaled(260);
    const int R = UiScale::scaled(m_maximized ? 480 : 384);
    const QRect player(m, T, w - 3 * m - R, h - T - L - 2 * m);
    m_player->setGeometry(player);
    m_sidePanel->setGeometry(w - m - R, player.y(), R, player.height());
    const QRect area(m, h - L - m, w - 2 * m, L);
    m_timelineArea->setGeometry(area);
    const QRect toolBar(area.x() + m, area.y() + m, area.width() - 2 * m, UiScale::scaled(20));
    m_toolBar->setGeometry(toolBar);
    m_timeline->setGeometry(area.x() + m, toolBar.y() + toolBar.height() + m, area.width() - 2 * m,
                            L - UiScale::scaled(20) - 3 * m);
    m_player->Layout();
    m_sidePanel->Layout();
    m_toolBar->resetLayout();
    m_timeline->resetLayout();
}

void MainWidget::loadSkin()
{
    m_container->setStyleSheet(
        "QWidget{border: 1px solid " + skinValue("main", "bgbordercolor") +
        ";border-radius: 0px; background-color:" + skinValue("main", "topbgcolor") + ";}");
    m_topWidget->loadSkin();
    loadEditorSkin();
    if (m_firstShowWidget)
        m_firstShowWidget->initUI();
    // From the picture the title bar's logo already holds: an icon made from
    // a file name would look for icon engine plugins first.
    const QIcon icon(QPixmap(":/images/program.png"));
    setWindowIcon(icon);
    if (m_parent)
        m_parent->setWindowIcon(icon);
}

void MainWidget::loadEditorSkin()
{
    if (!m_player)
        return;
    m_timelineArea->setStyleSheet(
        "QWidget{border: 0px solid " + skinValue("main", "bgbordercolor") +
        ";border-radius: 8px; background-color:" + skinValue("main", "bgcolor") + ";}");
    m_player->initUI();
    m_sidePanel->initUI();
    m_toolBar->loadSkin();
    m_timeline->loadSkin();
}

void MainWidget::retranslateEditor()
{
    if (!m_player)
        return;
    m_player->retranslateUi();
    m_sidePanel->retranslateUi();
    m_toolBar->retranslateUi();
    m_timeline->retranslateUi();
}

void MainWidget::retranslateUi()
{
    m_topWidget->retranslateUi();
    retranslateEditor();
    if (m_firstShowWidget)
        m_firstShowWidget->retranslateUi();
    if (m_toolsWidget)
        m_toolsWidget->retranslateUi();
    setProductPageAddress();
    setWindowTitle(tr("Dorvel Caption"));
    if (m_parent)
        m_parent->setWindowTitle(tr("Dorvel Caption"));
}

void MainWidget::setProductPageAddress()
{
    GlobalUserData *data = GlobalUserData::getInstance();
    if (!data)
        return;
    const QString base = QCommonUtils::GetWebServerBaseUrl();
    data->setHomePageUrl(base + (IsUILanguageZH() ? "/zh/obrel/" : "/obrel/"));
}

void MainWidget::cleanTempFiles()
{
    // Helpers run where they are installed, so only copies left by older
    // builds are cleared away.
    const QString temp = QCommonUtils::GetMainTempFolder("temp");
    const QString run = QCommonUtils::GetDocumentPath("run");
    QStringList copies{run + "/edgetts.exe", run + "/edgetts_x86.exe"};
    if (!temp.isEmpty())
        copies << temp + "/edgetts.exe" << temp + "/edgetts_x86.exe";
    for (const QString &path : copies) {
        if (QFileInfo::exists(path))
            QFile::remove(path);
    }
    const QString ffmpegCopies = QCommonUtils::GetMainTempFolder("ffmpeg");
    if (!ffmpegCopies.isEmpty())
        QCommonUtils::DeleteFFmpeg(ffmpegCopies);
    // Batch jobs cut short by a crash or a kill left their work files.
    VoiceData::removeStaleWorkFiles();
}

void MainWidget::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (m_painted)
        return;
    m_painted = true;
    // What the start page does not need waits until it is on the screen: the
    // editor it dims and the housekeeping.
    QTimer::singleShot(0, this, [this] {
        emit firstPainted();
        editor();
        cleanTempFiles();
    });
}

void MainWidget::reLoadandLayout_slots()
{
    if (m_parent)
        setGeometry(0, 0, m_parent->width(), m_parent->height());
    resetLayout();
    retranslateUi();
}

void MainWidget::openproject_slots(QString filename)
{
    if (filename == "EasyMode") {
        disposeStartPage();
        m_topWidget->setMenuControlsHidden(false);
        m_mode = Mode::Tools;
        for (QWidget *widget : editorWidgets())
            widget->hide();
        if (!m_toolsWidget)
            m_toolsWidget = new ToolsMainWidget(this);
        m_toolsWidget->setGeometry(1, UiScale::scaled(45), width() - 2,
                                   height() - 1 - UiScale::scaled(45));
        m_toolsWidget->layoutWidgets();
        m_toolsWidget->updateStyleSheet();
        m_toolsWidget->retranslateUi();
        m_toolsWidget->show();
        m_toolsWidget->raise();
        m_topWidget->showToolButtons();
        return;
    }
    if (filename == "NULL") {
        // The project lives in memory even when its folder could not be
        // made; the first save then names the folder it could not write.
        const bool made = m_project->NewProject(QString(), QString());
        ++m_projectGeneration;
        if (!made)
            MyQMessageBox::warning(QString(),
                                   MyQMessageBox::escapeOutsideText(m_project->lastError()),
                                   tr("OK"), QString(), QPixmap());
    } else if (m_project->OpenProject(filename)) {
        ++m_projectGeneration;
    } else {
        // The open project (or the start page) stays as it was.
        MyQMessageBox::warning(QString(), MyQMessageBox::escapeOutsideText(m_project->lastError()),
                               tr("OK"), QString(), QPixmap());
        return;
    }
    disposeStartPage();
    m_topWidget->setMenuControlsHidden(false);
    enterProjectMode();
    tellMissingMedia();
}

void MainWidget::tellMissingMedia()
{
    const QStringList missing = m_project->missingMediaFiles();
    if (missing.isEmpty())
        return;
    QStringList names;
    for (const QString &file : missing)
        names << MyQMessageBox::escapeOutsideText(file);
    MyQMessageBox::warning(QString(),
                           tr("These media files of the project cannot be found:") + "<br>" +
                               names.join("<br>") + "<br>" +
                               tr("Their items stay on the timeline without picture or sound "
                                  "until the files are back in place."),
                           tr("OK"), QString(), QPixmap());
}

void MainWidget::disposeStartPage()
{
    if (!m_firstShowWidget)
        return;
    m_firstShowWidget->hide();
    m_firstShowWidget->deleteLater();
    m_firstShowWidget = nullptr;
}

void MainWidget::enterProjectMode()
{
    editor();
    m_mode = Mode::Project;
    if (m_toolsWidget)
        m_toolsWidget->hide();
    for (QWidget *widget : editorWidgets())
        widget->show();
    // The edits of another project cannot be undone in this one.
    m_undoStack->clear();
    m_player->pause();
    m_topWidget->startAutoSaveTimer();
    showMaximizedWindow();
}

void MainWidget::showToolsPage(int page)
{
    if (m_toolsWidget)
        m_toolsWidget->showPage(page);
}

void MainWidget::firstCheckUpdate_slots()
{
    if (!DailyUpdateCheck::takeTodaysTurn())
        return;
    // Never shown: the dialog speaks only when a newer version exists.
    auto *dialog = new CheckUpgradeDialog(g_DialogParent);
    dialog->startCheck(true);
}

void MainWidget::test_slots() {}

void MainWidget::parserOCRJsonData(QString &jsonstr, QList<QString> &textlist,
                                   QList<QRect> &rectlist)
{
    if (jsonstr.isEmpty())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(jsonstr.toUtf8());
    if (!document.isObject() || !document.object().contains("data"))
        return;
    for (const QJsonValue &element : document.object().value("data").toArray()) {
        const QJsonObject line = element.toObject();
        const QString text = line.value("text").toString();
        QString box = line.value("box").toString();
        QRect rect;
        if (!box.isEmpty()) {
            box.remove('(').remove(')');
            const QStringList parts = box.split(',');
            // A box needs all four corners; anything less stays a null rectangle.
            if (parts.size() >= 8) {
                int value[8];
                for (int i = 0; i < 8; ++i)
                    value[i] = parts[i].trimmed().toInt();
                const int left = std::min({value[0], value[2], value[4], value[6]});
                const int right = std::max({value[0], value[2], value[4], value[6]});
                const int top = std::min({value[1], value[3], value[5], value[7]});
                const int bottom = std::max({value[1], value[3], value[5], value[7]});
                rect = QRect(QPoint(left, top), QPoint(right, bottom));
            }
        }
        textlist.append(text);
        rectlist.append(rect);
    }
}

bool MainWidget::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->modifiers() == Qt::ControlModifier && key->key() == Qt::Key_C) {
            qDebug("Ctrl+C pressed in QLineEdit: Copy action triggered!");
            return true;
        }
        if (key->key() == Qt::Key_Space && m_player) {
            m_player->togglePlayPause();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWidget::mousePressEvent(QMouseEvent *event)
{
    QWidget::mousePressEvent(event);
    m_dragging = false;
    const int y = qRound(event->localPos().y());
    if (y <= UiScale::scaled(49)) {
        m_dragging = true;
        m_pressX = qRound(event->localPos().x());
        m_pressY = y;
    }
}

void MainWidget::mouseMoveEvent(QMouseEvent *event)
{
    QWidget::mouseMoveEvent(event);
    if (m_maximized || m_parent || !m_dragging)
        return;
    const int x = qRound(event->localPos().x());
    const int y = qRound(event->localPos().y());
    const int dx = x - m_pressX;
    const int dy = y - m_pressY;
    if (std::abs(dx) <= 100 && std::abs(dy) <= 100) {
        setGeometry(geometry().translated(dx, dy));
    } else {
        m_pressX = x;
        m_pressY = y;
    }
}

void MainWidget::mouseReleaseEvent(QMouseEvent *event)
{
    QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    setFocus(Qt::OtherFocusReason);
}

// A dropped file is only read: the sender is told it was copied, whatever
// it proposed, so a Shift-drag does not have it remove the file.
static void takeAsCopy(QDropEvent *event)
{
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void MainWidget::dragEnterEvent(QDragEnterEvent *event)
{
    QWidget::dragEnterEvent(event);
    if (event->mimeData()->hasUrls())
        takeAsCopy(event);
}

void MainWidget::dropEvent(QDropEvent *event)
{
    QWidget::dropEvent(event);
    if (m_firstShowWidget && m_firstShowWidget->isVisible())
        return;
    if (m_toolsWidget && m_toolsWidget->isVisible()) {
        const ToolsDrop drop = sortToolsDrop(event->mimeData()->urls());
        if (!drop.videoFiles.isEmpty())
            m_toolsWidget->addVideoFiles(drop.videoFiles);
        if (!drop.subtitleFiles.isEmpty())
            m_toolsWidget->addSubtitleFiles(drop.subtitleFiles);
        return;
    }
    if (!mediaOperations() || projectFolder().isEmpty())
        return;
    const QList<ProjectDropFile> files = sortProjectDrop(event->mimeData()->urls());
    if (files.isEmpty())
        return;
    takeAsCopy(event);
    // An import asks questions and waits for its file: the drag's sender is
    // told first that the drop is done, and a drop that comes meanwhile is
    // taken as well, then refused by the import.
    QMetaObject::invokeMethod(
        this, [this, files] { importDroppedFiles(files); }, Qt::QueuedConnection);
}

void MainWidget::importDroppedFiles(const QList<ProjectDropFile> &files)
{
    MediaOperations *media = mediaOperations();
    if (!media)
        return;
    for (const ProjectDropFile &file : files) {
        if (file.subtitle)
            media->importSubtitle(file.path);
        else
            media->importMedia(file.path);
    }
}
