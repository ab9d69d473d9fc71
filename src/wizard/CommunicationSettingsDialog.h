#pragma once

#include "ZavoPage.h"

#include <QString>

#include <memory>

class CommunicationInterface;
struct WizardChoices;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The wizard's first page (dialog 131): where the timer data comes from, the start at log-on,
// and the connection test that must receive one whole packet before Next is allowed. Its choices
// and the test's sample packet and counts go into the model.
class CommunicationSettingsDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 131;

    explicit CommunicationSettingsDialog(WizardModel& model, QWidget* parent = nullptr);
    ~CommunicationSettingsDialog() override;

    bool validated = false;
    QString status;

    // The handlers of the page's controls.
    void OnChangeAddressOrPort();
    void OnValidateIncomingData();
    void OnBrowseFile();
    void OnTimerSource();
    void OnFileSource();
    void OnNetworkUtility();

    // True when the page names the data source the acquisition uses now.
    bool IsDataSourceUnchanged() const;
    // A new data source for the page's choice (the caller owns it); null when the port is not one
    // a connection can use (1 to 65535).
    std::unique_ptr<CommunicationInterface> CreateCommunicator() const;

    // The controls, by their dialog ids.
    QRadioButton* timerRadio = nullptr; // 1023
    QLabel* timerPrompt = nullptr; // 1035
    QLabel* addressLabel = nullptr; // 1033
    QLineEdit* addressEdit = nullptr; // 1007
    QLabel* portLabel = nullptr; // 1034
    QLineEdit* portEdit = nullptr; // 1014
    QRadioButton* fileRadio = nullptr; // 1024
    QLabel* filePrompt = nullptr; // 1036
    QLabel* fileLabel = nullptr; // 1037
    QLineEdit* filePathEdit = nullptr; // 1008
    QPushButton* browseButton = nullptr; // 1004
    QLabel* statusLabel = nullptr; // 1013
    QPushButton* validateButton = nullptr; // 1003
    QPushButton* networkButton = nullptr; // 1005
    QCheckBox* autoLaunchCheck = nullptr; // 1044

protected:
    void OnInitDialog() override;
    void OnSetActive() override;
    void OnKillActive() override;
    bool validatePage() override;

private:
    // The fields into the controls, or with `saveAndValidate` the controls into the fields.
    void DoDataExchange(bool saveAndValidate);
    void EnableGroups();
    WizardChoices& Choices() const;
    // Runs the connection test of `source` off the user-interface thread, which meanwhile keeps
    // handling events with the sheet disabled; `sample` as for SystemManager::TestConnection, and
    // the sample goes into the model. When the program is asked to end meanwhile, the source is
    // cancelled; a test that still does not end (a read the kernel does not return) is left with
    // the source, and the result is false.
    bool TestSource(std::unique_ptr<CommunicationInterface> source, bool& sample);
    // The end of a test: the counts of a packet with a side, or the failure text.
    void TestSucceeded();
    void TestFailed(unsigned textId);
};
