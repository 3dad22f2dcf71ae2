/*
 * Builds and runs the selection dialog. The constructor sets up the frame, the close button and a
 * hidden combo box. setTitle wraps the title and stacks the combo box under it, and setItems fills
 * the combo box and keeps the matching value list. SelectInfo runs one dialog and returns
 * m_selectData, which okButton_slots fills from the current index and closeButton_slots clears.
 */
#include "widgets/MySelectQMessageBox.h"

#include "common/QCommonUtils.h"
#include "skin/SkinHelper_QSetting.h"
#include "skin/UiScale.h"
#include "widgets/BgIconButton.h"
#include "widgets/DialogFrame.h"
#include "widgets/LabelButton.h"
#include "widgets/NoFocusFrameDelegate.h"

#include <QComboBox>
#include <QLabel>

using MyQtCustom::DialogFrame;

namespace {
int s(int n)
{
    return MyQtCustom::UiScale::scaled(n);
}
} // namespace

// The combo box stays hidden until setItems accepts two lists of the same length.
MySelectQMessageBox::MySelectQMessageBox(int width, int height, QWidget *unusedParent)
    : QDialog(nullptr)
{
    Q_UNUSED(unusedParent);
    DialogFrame::setDialogWindow(this, width, height);
    m_bgWidget = DialogFrame::createBackground(this);
    m_closeButton = DialogFrame::createCloseButton(this);
    connect(m_closeButton, SIGNAL(clicked()), this, SLOT(closeButton_slots()));

    m_comboBox = new QComboBox(this);
    m_comboBox->setItemDelegate(new NoFocusFrameDelegate(this));
    m_comboBox->setEditable(false);
    m_comboBox->setIconSize(QSize(10, s(30)));
    m_comboBox->setStyleSheet(
        SkinHelper_QSetting::GetInstance()->GetQComboBoxQSS(14, 30, 3, 1, 1, 1, 1, "QComboBox"));
    m_comboBox->setGeometry(s(30), s(50), this->width() - s(60), s(30));
    m_comboBox->hide();
}

// Each call re-wraps the title to the box width and measures its height with adjustSize. Example
// at scale 1, height 252 and a 20 px title: the title goes to y (252 − 20 − 84) / 2 = 74 and the
// combo box to 74 + 20 + 10 = 104.
void MySelectQMessageBox::setTitle(const QString &text, const QString &styleSheet)
{
    const int W = width();
    if (!m_titleLabel) {
        m_titleLabel = new QLabel(this);
        m_titleLabel->setGeometry(s(30), s(30), W - s(60), s(50));
    }
    m_titleLabel->setStyleSheet(
        !styleSheet.isEmpty()
            ? styleSheet
            : "QLabel{font-size:" + QString::number(s(14)) + "px;color:" +
                  SkinHelper_QSetting::GetInstance()->GetSkinValue("Dialog", "txtcolor") + ";}");
    m_titleLabel->setText(text);
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setMaximumWidth(W - s(60));
    m_titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_titleLabel->adjustSize();
    m_titleLabel->show();
    const int textHeight = m_titleLabel->height();
    // Text and combo box stand centred as one block above the button row.
    m_titleLabel->setGeometry(s(30), (height() - textHeight - s(84)) / 2, W - s(60), textHeight);
    m_comboBox->setGeometry(s(30), m_titleLabel->y() + textHeight + s(10), W - s(60), s(30));
}

void MySelectQMessageBox::setItems(const QStringList &texts, const QList<QVariant> &values)
{
    // Lists of different lengths return before anything is touched, so a combo box filled earlier
    // keeps its entries.
    if (texts.size() != values.size())
        return;
    m_datas = values;
    m_comboBox->clear();
    m_comboBox->addItems(texts);
    m_comboBox->show();
}

// Uses only two texts. The second button ends through closeButton_slots, so declining gives the
// same invalid result as closing. The row sits 54 units above the bottom.
void MySelectQMessageBox::setButtons(const QString &first, const QString &second, const QString &,
                                     const QString &, const QString &, const QString &)
{
    DialogFrame::replaceButtons(this, m_firstButton, m_secondButton, first, second,
                                SLOT(okButton_slots()), SLOT(closeButton_slots()));
    DialogFrame::placeButtons(width(), height() - s(54), m_firstButton, m_secondButton);
}

// The pick is copied out before deleteLater. With both button texts empty, no button row is made.
QVariant MySelectQMessageBox::SelectInfo(const QString &title, const QStringList &texts,
                                         const QList<QVariant> &values, const QString &first,
                                         const QString &second)
{
    auto *dialog = new MySelectQMessageBox(s(480), s(252));
    dialog->setTitle(title, QString());
    dialog->setItems(texts, values);
    if (!first.isEmpty() || !second.isEmpty())
        dialog->setButtons(first, second);
    MyQtCustom::QCommonUtils::moveDialogToCenter(dialog, nullptr);
    dialog->exec();
    const QVariant selected = dialog->m_selectData;
    dialog->deleteLater();
    return selected;
}

void MySelectQMessageBox::okButton_slots()
{
    // No current entry (empty or mismatched lists) leaves the result invalid.
    const int index = m_comboBox->currentIndex();
    if (index >= 0 && index < m_datas.size())
        m_selectData = m_datas.at(index);
    else
        m_selectData = QVariant();
    close();
}

void MySelectQMessageBox::closeButton_slots()
{
    // Clears any earlier pick, so the result is invalid.
    m_selectData = QVariant();
    close();
}
