#include "CAlertMessageDlg.h"

#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>

namespace {

// Dialog units of the popup's font: a quarter of the average character width across and an
// eighth of the character height down.
QSize DialogUnitsToPixels(const QFont& font, int width, int height)
{
    const QFontMetrics metrics(font);
    const int letters
        = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    const int baseX = (letters / 26 + 1) / 2;
    return {width * baseX / 4, height * metrics.height() / 8};
}

} // namespace

CAlertMessageDlg::CAlertMessageDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setModal(false);
    const QSize size = DialogUnitsToPixels(font(), 251, 54);
    setFixedSize(size);
    // Without a caption the popup has no border of its own; the group box draws it.
    frame = new QGroupBox(this);
    frame->setGeometry(4, 2, size.width() - 8, size.height() - 6);
    textControl = new QLabel(frame);
    textControl->setObjectName(QStringLiteral("control%1").arg(textControlId));
    textControl->setGeometry(6, 6, frame->width() - 12, frame->height() - 12);
    textControl->setTextFormat(Qt::PlainText);
    textControl->setWordWrap(true);
    textControl->setAlignment(Qt::AlignCenter);
    OnInitDialog();
}

void CAlertMessageDlg::OnInitDialog()
{
    textControl->setText(message);
}

void CAlertMessageDlg::SetMessage(const QString& text)
{
    message = text;
    textControl->setText(message);
}

QString CAlertMessageDlg::DisplayedText() const
{
    return textControl->text();
}
