/*
 * Builds a small modal dialog with three exclusive radio buttons and hands the choice over through
 * languageIndex. The constructor creates the controls and then sets the radios from the starting
 * index; OK reads the checked radio back before it accepts, while Cancel rejects and leaves the
 * starting index in place. The radios' group ids are the same numbers as languageIndex, so no
 * translation between them is needed.
 */
#include "CLanguageDlg.h"

#include "ResourceModule.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

constexpr int englishId = 1025;
constexpr int frenchId = 1026;
constexpr int spanishId = 1027;

QString Text(int controlId)
{
    return CurrentResourceModule().DialogText(CLanguageDlg::dialogId, controlId);
}

} // namespace

CLanguageDlg::CLanguageDlg(int currentLanguage, QWidget* parent)
    : QDialog(parent)
{
    const ResourceModule& texts = CurrentResourceModule();
    setWindowTitle(texts.DialogCaption(dialogId));
    setModal(true);

    prompt = new QLabel(texts.DialogStatics(dialogId).value(0), this);
    // Wide enough for the caption beside a window manager's icon and buttons, which the dialog's
    // few short controls would not make room for.
    prompt->setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 150);
    englishRadio = new QRadioButton(Text(englishId), this);
    frenchRadio = new QRadioButton(Text(frenchId), this);
    spanishRadio = new QRadioButton(Text(spanishId), this);
    radios = new QButtonGroup(this);
    // The ids are given explicitly because checkedId and button(id) exchange them with
    // languageIndex; Qt would otherwise assign negative ones.
    radios->addButton(englishRadio, 0);
    radios->addButton(frenchRadio, 1);
    radios->addButton(spanishRadio, 2);

    auto* buttons = new QDialogButtonBox(this);
    okButton = buttons->addButton(Text(1), QDialogButtonBox::AcceptRole);
    cancelButton = buttons->addButton(Text(2), QDialogButtonBox::RejectRole);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CLanguageDlg::OnOK);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(prompt);
    layout->addWidget(englishRadio);
    layout->addWidget(frenchRadio);
    layout->addWidget(spanishRadio);
    layout->addSpacing(8);
    layout->addWidget(buttons);
    // Holds the dialog at its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Comes last, since it checks a radio through the group filled above.
    OnInitDialog(currentLanguage);
}

CLanguageDlg::~CLanguageDlg() = default;

void CLanguageDlg::OnInitDialog(int currentLanguage)
{
    languageIndex = currentLanguage;
    DoDataExchange(false);
}

void CLanguageDlg::OnOK()
{
    // Pulled before accept, so that languageIndex is current by the time the caller sees the
    // dialog accepted.
    DoDataExchange(true);
    accept();
}

void CLanguageDlg::DoDataExchange(bool saveAndValidate)
{
    if (saveAndValidate) {
        // Gives -1 when no radio is checked.
        languageIndex = radios->checkedId();
        return;
    }
    // An index outside the group leaves every radio clear, as the group's data exchange does.
    if (QAbstractButton* radio = radios->button(languageIndex)) {
        radio->setChecked(true);
    } else if (QAbstractButton* checked = radios->checkedButton()) {
        // An exclusive group does not let its checked button be cleared, so exclusivity is lifted
        // for that moment. With index 7, button(7) is null and a radio checked earlier is cleared
        // here.
        radios->setExclusive(false);
        checked->setChecked(false);
        radios->setExclusive(true);
    }
}
