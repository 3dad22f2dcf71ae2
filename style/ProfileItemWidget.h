#pragma once

#include "widgets/MyTableItemWidget.h"

class MyQLineEdit;
class ProfileItemData;
class QLabel;

namespace MyQtCustom {
class BgIconButton;
}

// One row of the style profile list: the profile's picture, name and date,
// a star while it is the current profile, and edit, copy and delete buttons.
// The list binds a pool of rows to whichever profiles are in view, so the
// row draws everything from the record it is bound to.
class ProfileItemWidget : public MyTableItemWidget
{
    Q_OBJECT

public:
    explicit ProfileItemWidget(QWidget *parent = nullptr);
    // A rename still typed when the row goes is dropped: nothing is written
    // and nothing shown.
    ~ProfileItemWidget() override;

    void setHighlighted(bool on) override;
    void Layout() override;
    void loadSkin() override;
    void FlushText() override;
    void updateStatus() override;

    // Draws the bound record again, decoding its picture afresh.
    void refreshStatus();
    ProfileItemData *profile() const;

    // The display name of a built-in profile ID, "" for any other.
    static QString builtinProfileName(int id);

    QWidget *frameWidget() const { return m_frame; }
    QWidget *thumbnailFrame() const { return m_thumbnailFrame; }
    QWidget *iconWidget() const { return m_icon; }
    MyQLineEdit *nameEdit() const { return m_nameEdit; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *inUseMarker() const { return m_inUseMarker; }
    MyQtCustom::BgIconButton *editButton() const { return m_editButton; }
    MyQtCustom::BgIconButton *copyButton() const { return m_copyButton; }
    MyQtCustom::BgIconButton *deleteButton() const { return m_deleteButton; }
    bool isRenaming() const;

signals:
    void clickeditem(ProfileItemWidget *row);
    void deleteitem(ProfileItemWidget *row);
    void copyitem(ProfileItemWidget *row);
    void editItem(ProfileItemWidget *row);

public slots:
    void nameLineEdit_doubleClicked_slots();
    void nameLineEdit_editfinished_slots();
    void nameLineEdit_clicked_slots();
    void editsButton_slots();
    void copyButton_slots();
    void deleteButton_slots();

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QString shownName() const;
    void setNameFieldEditing(bool editing);

    QWidget *m_frame = nullptr;
    QWidget *m_thumbnailFrame = nullptr;
    QWidget *m_icon = nullptr;
    MyQLineEdit *m_nameEdit = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_inUseMarker = nullptr;
    MyQtCustom::BgIconButton *m_editButton = nullptr;
    MyQtCustom::BgIconButton *m_copyButton = nullptr;
    MyQtCustom::BgIconButton *m_deleteButton = nullptr;
    // The ID whose picture the icon shows; -1 for none.
    int m_iconId = -1;
    // The record a rename was started for; a rename ends only on that record.
    ProfileItemData *m_renaming = nullptr;
    QString m_normalNameSheet;
    QString m_editingNameSheet;
};
