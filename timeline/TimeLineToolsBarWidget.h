#pragma once

#include <QWidget>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QSlider;

namespace MyQtCustom {
class BgIconButton;
class LabelButton;
} // namespace MyQtCustom

// The strip of controls above the timeline: undo and redo, add a subtitle at
// the cursor, delete the selected item, the two AI commands, the subtitle
// display mode and the zoom.
class TimeLineToolsBarWidget : public QWidget
{
    Q_OBJECT

public:
    explicit TimeLineToolsBarWidget(QWidget *parent = nullptr);

    void resetLayout();
    void loadSkin();
    void retranslateUi();
    void updateItemButtonState();

    MyQtCustom::BgIconButton *undoButton = nullptr;
    MyQtCustom::BgIconButton *redoButton = nullptr;
    QLabel *separatorLabel = nullptr;
    MyQtCustom::BgIconButton *addsButton = nullptr;
    MyQtCustom::BgIconButton *deleteButton = nullptr;
    MyQtCustom::LabelButton *aigensubtitleButton = nullptr;
    MyQtCustom::LabelButton *aitransubtitleButton = nullptr;
    QLabel *textShowTypeLabel = nullptr;
    QComboBox *textShowTypeComboBox = nullptr;
    MyQtCustom::BgIconButton *zoomoutLineButton = nullptr;
    MyQtCustom::BgIconButton *zoomin1LineButton = nullptr;
    QSlider *zoomLineSlider = nullptr;
    QAction *undoAction = nullptr;
    QAction *redoAction = nullptr;

signals:
    // The translate pop-up is about to open: whoever owns the list of target
    // languages fills `menu` and takes its `triggered(QAction *)`.
    void translateMenuRequested(QMenu *menu);

public slots:
    void canRedoChanged_slots(bool canRedo);
    void canUndoChanged_slots(bool canUndo);
    void undoButton_slots();
    void redoButton_slots();
    void zoomoutLineButton_slots();
    void zoomin1LineButton_slots();
    void zoomLineSlider_slots();
    void deleteTrackItem_slots();
    void addsButton_slots();
    void textShowTypeComboBox_slots();
    void aigensubtitleButton_slots();
    void aitransubtitleButton_slots();

private:
    // Places the controls whose size follows their text, right to left from
    // the zoom-out button.
    void placeTextControls();
};
