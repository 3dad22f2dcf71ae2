#pragma once

#include <QDialog>

class QComboBox;
class QLabel;

namespace MyQtCustom {
class BgIconButton;
}

// The base of the settings, update and contact dialogs: a frameless window
// that the user drags by its top band, and the two frames these dialogs are
// drawn in.
class FramelessDialog : public QDialog
{
    Q_OBJECT

public:
    // A press at most `dragBandHeight` pixels (before scaling) below the top
    // starts a drag.
    explicit FramelessDialog(QWidget *parent = nullptr, int dragBandHeight = 49);

    QWidget *backgroundWidget() const { return m_background; }
    MyQtCustom::BgIconButton *closeButton() const { return m_closeButton; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QWidget *separatorWidget() const { return m_separator; }

protected:
    // Pixels times the interface scale.
    static int s(int n);
    static QString dialogSkin(const QString &key);
    // A label's sheet: its font size (before scaling) and a "Dialog" colour.
    static QString labelSheet(int fontPx, const QString &colourKey);
    static void fillWithColour(QWidget *widget, const QString &colourName);
    // The settings store, opened afresh for every read and write.
    static QString storedSetting(const QString &key, const QString &fallback);
    static void storeSetting(const QString &key, const QString &value);
    // A fixed-list combo box drawn without the focus frame.
    static QComboBox *createListBox(QWidget *parent, const QSize &iconSize);

    // Frameless and translucent at the given size (before scaling).
    void setSettingsWindow(int width, int height);
    // The settings frame: an 8-pixel rounded background, a 45-pixel title band
    // with the title in 16-pixel text starting `titleX` from both sides, a line
    // under it and a small close button that closes the dialog.
    void buildSettingsFrame(int titleX);
    // The notice frame: a 6-pixel rounded background, a line at 48 pixels
    // and the close button of the message boxes, connected to `closeSlot`.
    void buildNoticeFrame(const char *closeSlot);
    // The update dialogs' title in the notice frame.
    void buildUpgradeTitle(const QString &title);

    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

    QWidget *m_background = nullptr;
    MyQtCustom::BgIconButton *m_closeButton = nullptr;
    QLabel *m_titleLabel = nullptr;
    QWidget *m_separator = nullptr;

private:
    int m_dragBandHeight;
    bool m_dragging = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
