#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;

namespace MyQtCustom {
class LabelButton;
}

// The progress dialog of a media import and of a video export: a skinned
// strip with "Loading...", a bar from 0 to 10000 and, for work that can be
// stopped, a cancel button. Neither Esc nor a close request ends it; the work
// it shows ends it with finish(). A press anywhere drags it.
class LoadingMedia2ProgressWidget : public QDialog
{
    Q_OBJECT

public:
    explicit LoadingMedia2ProgressWidget(QWidget *parent);

    // Shows the cancel button, which emits cancelRequested().
    void setCancelable(bool cancelable);
    // Ends the dialog (and the exec() that runs it).
    void finish();

    QLabel *textLabel() const { return m_textLabel; }
    QProgressBar *progressBar() const { return m_progressBar; }
    MyQtCustom::LabelButton *cancelButton() const { return m_cancelButton; }

signals:
    void cancelRequested();

public slots:
    void reject() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void layoutChildren();
    void loadSkin();

    QWidget *m_bgWidget = nullptr;
    QWidget *m_frameWidget = nullptr;
    QLabel *m_textLabel = nullptr;
    QProgressBar *m_progressBar = nullptr;
    MyQtCustom::LabelButton *m_cancelButton = nullptr;
    bool m_pressed = false;
    int m_pressX = 0;
    int m_pressY = 0;
};
