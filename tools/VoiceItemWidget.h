#pragma once

#include "widgets/MyTableItemWidget.h"

class QFontMetrics;
class QLabel;
class QProgressBar;
class VoiceData;

// The hardware encoder is never used on this platform; the stage text still
// asks, so that a build with one says so.
extern bool g_UseGPUEncoder;

namespace MyQtCustom {
class BgIconTextButton;
class MyMoveWidget;
} // namespace MyQtCustom

// One row of a batch tool's list: the bound item's name, media line, state
// or stage text, progress and its buttons (Preview, Convert, Stop, Open,
// Delete). Tool rows derive from it and mostly only rename the start button.
class VoiceItemWidget : public MyTableItemWidget
{
    Q_OBJECT

public:
    explicit VoiceItemWidget(QWidget *parent = nullptr);

    void Layout() override;
    void loadSkin() override;
    void FlushText() override;
    void updateStatus() override;
    virtual void updateProgressText();

    // The bound item, or null.
    VoiceData *item() const;
    // The media line of an item: the parts that apply, joined by " | ".
    static QString mediaInfoText(const VoiceData *item);
    // "Failed: <reason>" as a failed row says it.
    static QString failureText(const QString &reason);
    // `text` (a failureText) in `width` pixels: where it does not fit, what
    // the failure was about (a long path) gives way to why it failed, which
    // ends the text after its last ": ".
    static QString failureLine(const QString &text, const QFontMetrics &metrics, int width);
    // The text of a running stage.
    static QString stageText(const VoiceData *item);

    QWidget *frameWidget = nullptr;
    QLabel *iconLabel = nullptr;
    QLabel *nameLabel = nullptr;
    QLabel *infoLabel = nullptr;
    QLabel *statusLabel = nullptr;
    QProgressBar *progressBar = nullptr;
    MyQtCustom::BgIconTextButton *playButton = nullptr;
    MyQtCustom::BgIconTextButton *startButton = nullptr;
    MyQtCustom::BgIconTextButton *stopButton = nullptr;
    MyQtCustom::BgIconTextButton *openButton = nullptr;
    MyQtCustom::BgIconTextButton *deleteButton = nullptr;
    QLabel *busyLabel = nullptr;
    QLabel *convertingLabel = nullptr;
    MyQtCustom::MyMoveWidget *busyAnimation = nullptr;

signals:
    void clickeditem(VoiceData *item);
    void deleteitem(VoiceData *item);
    void convertitem(VoiceData *item);
    void playitem(VoiceData *item);
    void moveup(VoiceData *item);
    void movedown(VoiceData *item);
    void signal_removeAllAction();

public slots:
    void playButton_slots();
    void startButton_slots();
    void stopButton_slots();
    void openButton_slots();
    void deleteButton_slots();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    // Renames the start button, fits it to its text and puts it 10 pixels
    // left of the delete button (what every tool row does).
    void renameStartButton(const QString &text);
    // Shows "Failed: <reason>" in the status line at its width (failureLine),
    // the whole of it in the line's tip.
    void showFailure(const QString &reason);
};
