#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

class AttrabuteProfileWidget;
class AttrabuteStyleWidget;
class CTrackItem;
class ProfileItemData;
class ProfileItemWidget;
class QLabel;
class QTextEdit;
class TrackLine;

// The editor's right-hand panel: the text and translation of the subtitle
// selected on the timeline below, and above them the style profile list or,
// while a profile is edited, the style editor. It keeps the current style
// profile, which the project saves with itself and restores on opening.
class AttrabuteWidget : public QWidget
{
    Q_OBJECT

public:
    explicit AttrabuteWidget(QWidget *parent = nullptr);

    void Layout();
    void initUI();
    void retranslateUi();

    // The timeline's selection (null for none).
    void setCurrentItem(CTrackItem *item, TrackLine *line);
    // Lists the profile file (a project's copy) and makes it current; with
    // `reuseSame` an equal listed profile is taken instead of a new copy.
    void loadStyleProfile(const QString &path, bool reuseSame);
    // The current profile, null while there is none.
    ProfileItemData *currentStyleProfile() const;
    // Writes every profile with unsaved edits (the editor may be open or have
    // been left), leaving the editor as it is; false when a file could not be
    // written (`failure` names it and says why), its profile then staying
    // modified.
    bool saveStyleEdits(QString *failure = nullptr);

    CTrackItem *currentItem() const;
    TrackLine *currentLine() const { return m_currentLine; }
    AttrabuteProfileWidget *profileWidget() const { return m_profileWidget; }
    AttrabuteStyleWidget *styleWidget() const { return m_styleWidget; }
    QTextEdit *textEdit() const { return m_textEdit; }
    QLabel *translateLabel() const { return m_translateLabel; }
    QTextEdit *translateEdit() const { return m_translateEdit; }
    QWidget *contentWidget() const { return m_content; }

public slots:
    void textEdit_textChanged_slots();
    void translateEdit_textChanged_slots();
    void profileItemEdit_slots(ProfileItemWidget *row);
    void profileClicked_slots(ProfileItemData *record);
    void styleWidgetClose_slots();
    void styleWidgetReset_slots();

private:
    void showProfileList();
    // Saves the edits (telling the user of a failure) and shows the list.
    void leaveStyleEditor();

    // The timeline owns the item; it may go while still selected here.
    QPointer<CTrackItem> m_currentItem;
    TrackLine *m_currentLine = nullptr;
    ProfileItemData *m_currentProfile = nullptr;
    QWidget *m_background = nullptr;
    QWidget *m_content = nullptr;
    QWidget *m_contentBackground = nullptr;
    AttrabuteProfileWidget *m_profileWidget = nullptr;
    AttrabuteStyleWidget *m_styleWidget = nullptr;
    QTextEdit *m_textEdit = nullptr;
    QLabel *m_translateLabel = nullptr;
    QTextEdit *m_translateEdit = nullptr;
};
