/*
 * Draws one row of the merge tool and keeps the row's subtitle choice in its bound
 * MergeVideoSubtitleData. FlushText places the subtitle icon, the combo box and the chooser (a
 * path label plus a "..." button) over the rect of infoLabel, which the base layout sets first.
 * updateStatus then shows either the combo box, when subtitle files were found beside the video,
 * or the chooser, never both, since they share one rect. Either slot writes the picked path to
 * subtitlePath, which updateStatus reads back on its next call. The failure text is widened from
 * the chooser's geometry, so FlushText has to have run before updateStatus.
 */
#include "tools/MergeVideoSubtitleItemWidget.h"

#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "tools/MergeVideoSubtitleData.h"
#include "widgets/BgIconTextButton.h"
#include "widgets/LabelButton.h"
#include "widgets/NoFocusFrameDelegate.h"
#include "widgets/PictureBrush.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>

using MyQtCustom::UiScale;

namespace {

QString skin(const QString &section, const QString &key)
{
    return SkinHelper_QSetting::GetInstance()->GetSkinValue(section, key);
}

} // namespace

MergeVideoSubtitleItemWidget::MergeVideoSubtitleItemWidget(QWidget *parent)
    : VoiceItemWidget(parent)
{
    subtitleIcon = new QLabel(this);
    subtitleComboBox = new QComboBox(this);
    // The label and button are children of this chooser, so their geometry is relative to it and
    // hiding the chooser hides both.
    subtitleChooser = new QWidget(this);
    subtitleLabel = new QLabel(subtitleChooser);
    addSubtitleButton = new MyQtCustom::LabelButton(subtitleChooser);
    // File paths are shown as they are, never read as markup.
    subtitleLabel->setTextFormat(Qt::PlainText);

    connect(addSubtitleButton, SIGNAL(clicked()), this, SLOT(us_addButton_slots()));
    subtitleComboBox->setItemDelegate(new NoFocusFrameDelegate(this));
    subtitleComboBox->setEditable(false);
    subtitleComboBox->setIconSize(QSize(1, UiScale::scaled(30)));
    // activated fires on a user's pick only, so the setCurrentIndex calls in updateStatus do not
    // reach this slot.
    connect(subtitleComboBox, SIGNAL(activated(int)), this, SLOT(selectexistComboBox_slots()));
}

MergeVideoSubtitleData *MergeVideoSubtitleItemWidget::mergeItem() const
{
    // Unchecked cast: a non-null m_privateData of this row is taken to be a
    // MergeVideoSubtitleData; null is returned as is.
    return static_cast<MergeVideoSubtitleData *>(m_privateData);
}

void MergeVideoSubtitleItemWidget::FlushText()
{
    // Runs first because it positions infoLabel, whose rect everything below is placed on.
    VoiceItemWidget::FlushText();

    // The subtitle choice stands where the media line would be.
    const QRect info = infoLabel->geometry();
    const int rowHeight = height();
    subtitleIcon->setGeometry(info.x(), (rowHeight - UiScale::scaled(20)) / 2, UiScale::scaled(20),
                              UiScale::scaled(20));
    MyQtCustom::showPictureOn(subtitleIcon, QPixmap(QStringLiteral(":/images/normal/text.png")),
                              subtitleIcon->palette());
    // Shifted 30 px right of the info rect (20 px icon plus a 10 px gap) and narrowed by the same
    // amount, so its right edge stays where the info rect ends.
    subtitleChooser->setGeometry(info.x() + UiScale::scaled(30), info.y(),
                                 info.width() - UiScale::scaled(30), info.height());
    subtitleComboBox->setGeometry(subtitleChooser->geometry());

    subtitleLabel->setStyleSheet(QStringLiteral("QLabel{border: 1px solid ") +
                                 skin("Item", "linecolor") +
                                 QStringLiteral(";font-size:%1px;color:").arg(UiScale::scaled(12)) +
                                 skin("main", "txtcolor2") + QStringLiteral(";background-color:") +
                                 skin("Item", "bgcolor") + QStringLiteral(";}"));
    subtitleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    const QString look =
        QStringLiteral("QLabel{font-size:%1px;border: 1px solid ").arg(UiScale::scaled(12)) +
        skin("Item", "linecolor") + QStringLiteral(";color:%1;background-color:") +
        skin("Item", "bgcolor") + QStringLiteral(";}");
    // look still holds one %1 for the text colour, because the font size was filled in before the
    // concatenation; normal and hover differ only in that colour, and hover goes only into the
    // second of the five state sheets.
    const QString normal = look.arg(skin("main", "txtcolor2"));
    const QString hover = look.arg(skin("main", "txtcolor"));
    addSubtitleButton->setBgStyeSheet(normal, hover, normal, normal, normal);
    addSubtitleButton->setText(tr("..."));
    addSubtitleButton->setAlignment(Qt::AlignCenter);
    addSubtitleButton->adjustSize();
    const int chooserWidth = subtitleChooser->width();
    const int chooserHeight = subtitleChooser->height();
    // adjustSize first makes width() the text's width; the button gets 10 px more, and the
    // chooser's height less a 1 px margin above and below.
    addSubtitleButton->resize(addSubtitleButton->width() + UiScale::scaled(10),
                              chooserHeight - UiScale::scaled(2));
    // Right-aligned in the chooser: with a 300 px chooser and a 20 px text the button is 30 px
    // wide at x 270, and the label below ends 5 px before it, 265 px wide.
    addSubtitleButton->move(chooserWidth - addSubtitleButton->width(), UiScale::scaled(1));
    subtitleLabel->setGeometry(0, UiScale::scaled(1), addSubtitleButton->x() - UiScale::scaled(5),
                               chooserHeight - UiScale::scaled(2));

    subtitleComboBox->setStyleSheet(SkinHelper_QSetting::GetInstance()->GetQComboBoxQSS(
        12, 30, 3, 1, 1, 1, 1, QStringLiteral("QComboBox")));

    renameStartButton(tr("Merge"));
}

void MergeVideoSubtitleItemWidget::updateStatus()
{
    VoiceItemWidget::updateStatus();
    infoLabel->hide();
    subtitleComboBox->hide();
    subtitleChooser->hide();
    // Cleared on each update so repeated calls do not stack the same names in the combo box.
    subtitleComboBox->clear();
    MergeVideoSubtitleData *data = mergeItem();
    statusLabel->setToolTip(QString());
    if (!data)
        return;
    // Widens the status text to the chooser's right edge so a long reason has room.
    if (data->state == VoiceData::StateFailed && !data->failReason.isEmpty()) {
        // The reason runs under the subtitle choice.
        statusLabel->resize(subtitleChooser->geometry().right() - statusLabel->x(),
                            statusLabel->height());
        showFailure(data->failReason);
    }

    if (!data->subtitleNames.isEmpty()) {
        // subtitleNames and subtitlePaths are parallel lists: combo index i stands for
        // subtitlePaths[i], which the combo slot relies on.
        subtitleComboBox->insertItems(0, data->subtitleNames);
        subtitleComboBox->show();
        // A kept choice is reselected, otherwise the first path is taken: with paths [a.srt,
        // b.vtt], subtitlePath b.vtt gives index 1 and any other value becomes a.srt at index 0.
        const int chosen =
            data->subtitlePath.isEmpty() ? -1 : data->subtitlePaths.indexOf(data->subtitlePath);
        if (chosen >= 0) {
            subtitleComboBox->setCurrentIndex(chosen);
        } else {
            data->subtitlePath = data->subtitlePaths.value(0);
            subtitleComboBox->setCurrentIndex(0);
        }
        return;
    }
    subtitleChooser->show();
    // The stored path is shown only while the file still exists; otherwise the prompt shows, but
    // subtitlePath itself stays unchanged.
    if (!data->subtitlePath.isEmpty() && QFileInfo::exists(data->subtitlePath))
        subtitleLabel->setText(data->subtitlePath);
    else
        subtitleLabel->setText(tr("Click the \"...\" button to add subtitle"));
}

void MergeVideoSubtitleItemWidget::selectexistComboBox_slots()
{
    MergeVideoSubtitleData *data = mergeItem();
    if (!data)
        return;
    const int index = subtitleComboBox->currentIndex();
    // Guards index -1 of an empty combo box and names that outrun the path list.
    if (index >= 0 && index < data->subtitlePaths.size())
        data->subtitlePath = data->subtitlePaths.at(index);
}

void MergeVideoSubtitleItemWidget::us_addButton_slots()
{
    MergeVideoSubtitleData *data = mergeItem();
    if (!data)
        return;
    // Starts in the video's own folder and lists only .srt and .vtt files; a cancelled dialog
    // returns an empty string and nothing changes.
    const QString chosen = QFileDialog::getOpenFileName(this, tr("Add Subtitle File"),
                                                        QFileInfo(data->filePath).absolutePath(),
                                                        QStringLiteral("Subtitle (*.srt *.vtt)"));
    if (chosen.isEmpty())
        return;
    subtitleLabel->setText(chosen);
    data->subtitlePath = chosen;
}
