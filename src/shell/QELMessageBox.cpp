/*
 * Builds the box once with a layout scaled to its font, then fills it anew when it is shown. Setup
 * only stores the message, type and placement; setVisible passes them to the controls through
 * OnInitDialog as the box goes from hidden to shown, and showEvent then centres it. The button
 * slots record the answer before closing, so Setup must come before exec().
 */
#include "QELMessageBox.h"

#include "FrameCentring.h"
#include "ResourceModule.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>

namespace {

constexpr int dialogId = 138;

// Dialog units of the box's own font: a quarter of the average character width across and an
// eighth of the character height down.
struct DialogUnits {
    explicit DialogUnits(const QFont& font)
    {
        const QFontMetrics metrics(font);
        const int letters
            = metrics.horizontalAdvance(QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
        // The string has 52 letters, so dividing by 26 gives twice the average width, and adding 1
        // before halving rounds it: 338 pixels give 13, then 14 / 2 = 7 for an average of 6.5.
        baseX = (letters / 26 + 1) / 2;
        baseY = metrics.height();
    }
    int x(int units) const { return units * baseX / 4; }
    int y(int units) const { return units * baseY / 8; }
    QRect rect(int left, int top, int width, int height) const { return {x(left), y(top), x(width), y(height)}; }
    int baseX = 0;
    int baseY = 0;
};

} // namespace

QELMessageBox::QELMessageBox(QWidget* parent, const Texts& texts)
    : QDialog(parent)
{
    setWindowTitle(texts.caption);
    setModal(true);
    centring = new FrameCentring(*this);

    const DialogUnits units(font());
    setFixedSize(units.x(193), units.y(59));

    iconControl = new QLabel(this);
    iconControl->setGeometry(units.rect(6, 8, 21, 20));
    iconControl->setAlignment(Qt::AlignCenter);

    textControl = new QLabel(this);
    textControl->setGeometry(units.rect(44, 1, 127, 36));
    // Keeps a message that looks like HTML from being read as markup.
    textControl->setTextFormat(Qt::PlainText);
    textControl->setWordWrap(true);
    textControl->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    // The buttons share one row and overlap: Yes spans 43 to 93 units, OK 72 to 122 and No 101 to
    // 151. OK must therefore not be shown together with the other two.
    yesButton = new QPushButton(texts.yes, this);
    yesButton->setGeometry(units.rect(43, 41, 50, 14));
    okButton = new QPushButton(texts.ok, this);
    okButton->setGeometry(units.rect(72, 41, 50, 14));
    noButton = new QPushButton(texts.no, this);
    noButton->setGeometry(units.rect(101, 41, 50, 14));

    connect(yesButton, &QPushButton::clicked, this, &QELMessageBox::OnYes);
    connect(okButton, &QPushButton::clicked, this, &QELMessageBox::OnOK);
    connect(noButton, &QPushButton::clicked, this, &QELMessageBox::OnNo);

    OnInitDialog();
}

QELMessageBox::Texts QELMessageBox::TextsFrom(const ResourceModule& module)
{
    Texts texts;
    const auto take = [](QString& text, const QString& found) {
        if (!found.isEmpty())
            text = found;
    };
    take(texts.caption, module.DialogCaption(dialogId));
    take(texts.yes, module.DialogText(dialogId, resultYes));
    take(texts.ok, module.DialogText(dialogId, resultOk));
    take(texts.no, module.DialogText(dialogId, resultNo));
    return texts;
}

void QELMessageBox::Setup(const QString& message, int boxType, bool centreBox, const QList<devices>& displays)
{
    text = message;
    type = boxType;
    if (!displays.isEmpty() && displays.first().attached)
        displayRect = displays.first().workArea;
    centre = centreBox;
}

void QELMessageBox::setVisible(bool visible)
{
    // exec() and show() both arrive here. A repeated call on an open box skips the set-up, because
    // changing a window flag hides a visible window.
    if (visible && !isVisible())
        OnInitDialog();
    QDialog::setVisible(visible);
}

void QELMessageBox::OnInitDialog()
{
    textControl->setText(text);
    // Topmost must be asked for before the window is shown; changing it later re-creates it.
    setWindowFlag(Qt::WindowStaysOnTopHint, centre);
    iconControl->setPixmap(IconForType());
    const bool question = type == typeQuestion;
    okButton->setVisible(!question);
    yesButton->setVisible(question);
    noButton->setVisible(question);
}

void QELMessageBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, as when a minimised box is restored;
    // centring again then would undo a move by the user.
    if (!centre || event->spontaneous())
        return;
    // An empty work area (no first display) would put the box's centre at the desktop's origin,
    // mostly off-screen: the primary screen takes its place.
    const PixRect area = displayRect.IsEmpty() ? PrimaryWorkArea() : displayRect;
    centring->Centre(area);
}

QPixmap QELMessageBox::IconForType() const
{
    const QSize size = iconControl->size();
    QStyle::StandardPixmap standard;
    switch (type) {
    case typeInformation:
        standard = QStyle::SP_MessageBoxInformation;
        break;
    case typeWarning:
        standard = QStyle::SP_MessageBoxWarning;
        break;
    case typeQuestion:
        standard = QStyle::SP_MessageBoxQuestion;
        break;
    case typeError:
        standard = QStyle::SP_MessageBoxCritical;
        break;
    default:
        // A type outside the four constants takes the application's icon, and OnInitDialog gives
        // it the OK button.
        return QApplication::windowIcon().pixmap(size);
    }
    return style()->standardIcon(standard, nullptr, this).pixmap(size);
}

void QELMessageBox::OnYes()
{
    result = resultYes;
    accept();
}

void QELMessageBox::OnOK()
{
    result = resultOk;
    accept();
}

// No also closes with accept(), so exec() returns the same code for all three buttons and only
// `result` tells them apart.
void QELMessageBox::OnNo()
{
    result = resultNo;
    accept();
}
