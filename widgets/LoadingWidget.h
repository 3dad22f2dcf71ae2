#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QMovie;

namespace MyQtCustom {

// A transparent overlay over its parent with an animated spinner, one line
// of text under it and an optional dark layer. It follows the parent's size
// for as long as it lives. The owner shows it and deletes it when the work
// ends.
class LoadingWidget : public QWidget
{
public:
    LoadingWidget(QWidget *parent, const QString &movieFile);

    void updateText(const QString &text);
    void setbgWidgetShow(bool show);

    QMovie *movie() const { return m_movie; }
    QLabel *textLabel() const { return m_textLabel; }
    QLabel *spinnerLabel() const { return m_spinnerLabel; }
    QWidget *darkLayer() const { return m_darkLayer; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void layoutChildren();

    QWidget *m_parent = nullptr;
    QWidget *m_darkLayer = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_spinnerLabel = nullptr;
    QMovie *m_movie = nullptr;
};

} // namespace MyQtCustom
