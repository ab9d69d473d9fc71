#pragma once

#include <QDialog>

class QButtonGroup;
class QLabel;
class QPushButton;
class QRadioButton;

// The language choice (dialog 142) shown on its own before the wizard at a first start: English,
// French or Spanish, OK or Cancel, in the texts of the current language.
class CLanguageDlg : public QDialog {
    Q_OBJECT

public:
    static constexpr int dialogId = 142;

    // `currentLanguage` is the index the radios start from.
    explicit CLanguageDlg(int currentLanguage, QWidget* parent = nullptr);
    ~CLanguageDlg() override;

    // 0 English, 1 French, 2 Spanish: the index into the settings' language list.
    int languageIndex = 0;

    QLabel* prompt = nullptr;
    QRadioButton* englishRadio = nullptr;
    QRadioButton* frenchRadio = nullptr;
    QRadioButton* spanishRadio = nullptr;
    QPushButton* okButton = nullptr;
    QPushButton* cancelButton = nullptr;

private:
    void OnInitDialog(int currentLanguage);
    void OnOK();
    // The radios into languageIndex (pull) or from it.
    void DoDataExchange(bool saveAndValidate);

    QButtonGroup* radios = nullptr;
};
