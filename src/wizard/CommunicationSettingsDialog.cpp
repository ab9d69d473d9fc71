#include "CommunicationSettingsDialog.h"

#include "AppSettings.h"
#include "CommunicationInterface.h"
#include "ConfigManager.h"
#include "DataManager.h"
#include "DataPacket.h"
#include "FileCommunicator.h"
#include "Logger.h"
#include "NumberParsing.h"
#include "ProgramPaths.h"
#include "SettingsKeys.h"
#include "SystemManager.h"
#include "TcpSocketCommunicator.h"
#include "TextHelpers.h"
#include "WizardModel.h"
#include "WizardUi.h"
#include "ZAVOPropertySheet.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QVBoxLayout>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace {

constexpr unsigned applicationTitleId = 57344;
constexpr unsigned successTextId = 129;
constexpr unsigned noPacketTextId = 130;
constexpr unsigned noConnectionTextId = 131;
constexpr unsigned validateFirstTextId = 132;
constexpr unsigned fileDialogTitleId = 133;
constexpr unsigned dataFilesTextId = 154;

// Indented under its radio button, as the dialog groups them.
constexpr int groupIndent = 20;

// How long an exit waits for a cancelled connection test to end.
constexpr std::chrono::milliseconds testEndWait {1000};

// What a connection test's thread works on, shared with it.
struct ConnectionTestRun {
    ConnectionTestRun()
        : doneFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {
    }
    ~ConnectionTestRun()
    {
        if (doneFd >= 0)
            ::close(doneFd);
    }
    ConnectionTestRun(const ConnectionTestRun&) = delete;
    ConnectionTestRun& operator=(const ConnectionTestRun&) = delete;

    std::unique_ptr<CommunicationInterface> source;
    DataPacket packet;
    bool sample = true;
    bool opened = false;
    std::atomic<bool> finished {false};
    // Readable once the test has ended.
    const int doneFd;
};

// A test left behind keeps its block for the life of the process: the thread may still write it,
// and it must never be the one that deletes the source (the user-interface thread deletes those).
void KeepForLife(std::shared_ptr<ConnectionTestRun> run)
{
    static auto& kept = *new std::vector<std::shared_ptr<ConnectionTestRun>>;
    kept.push_back(std::move(run));
}

} // namespace

CommunicationSettingsDialog::CommunicationSettingsDialog(WizardModel& model, QWidget* parent)
    : ZavoPage(dialogId, model, parent)
{
    timerRadio = new QRadioButton(ControlText(1023), this);
    timerPrompt = new QLabel(ControlText(1035), this);
    addressLabel = new QLabel(ControlText(1033), this);
    addressEdit = new QLineEdit(this);
    portLabel = new QLabel(ControlText(1034), this);
    portEdit = new QLineEdit(this);
    fileRadio = new QRadioButton(ControlText(1024), this);
    filePrompt = new QLabel(ControlText(1036), this);
    fileLabel = new QLabel(ControlText(1037), this);
    filePathEdit = new QLineEdit(this);
    filePathEdit->setReadOnly(true);
    browseButton = new QPushButton(ControlText(1004), this);
    // A small button beside the path, as wide as its dots need.
    browseButton->setMaximumWidth(browseButton->fontMetrics().horizontalAdvance(browseButton->text()) + 24);
    statusLabel = new QLabel(this);
    statusLabel->setWordWrap(true);
    validateButton = new QPushButton(ControlText(1003), this);
    networkButton = new QPushButton(ControlText(1005), this);
    autoLaunchCheck = new QCheckBox(ControlText(1044), this);
    addressLabel->setBuddy(addressEdit);
    portLabel->setBuddy(portEdit);
    fileLabel->setBuddy(filePathEdit);

    auto* sourceGroup = new QButtonGroup(this);
    sourceGroup->addButton(timerRadio, 0);
    sourceGroup->addButton(fileRadio, 1);
    timerRadio->setChecked(true);

    auto* separator = new QFrame(this);
    separator->setFrameShape(QFrame::HLine);
    separator->setFrameShadow(QFrame::Sunken);

    auto* timerFields = new QGridLayout;
    timerFields->setContentsMargins(groupIndent, 0, 0, 0);
    timerFields->addWidget(timerPrompt, 0, 0, 1, 2);
    timerFields->addWidget(addressLabel, 1, 0);
    timerFields->addWidget(addressEdit, 1, 1);
    timerFields->addWidget(portLabel, 2, 0);
    timerFields->addWidget(portEdit, 2, 1);
    timerFields->setColumnStretch(1, 1);

    auto* fileFields = new QGridLayout;
    fileFields->setContentsMargins(groupIndent, 0, 0, 0);
    fileFields->addWidget(filePrompt, 0, 0, 1, 3);
    fileFields->addWidget(fileLabel, 1, 0);
    fileFields->addWidget(filePathEdit, 1, 1);
    fileFields->addWidget(browseButton, 1, 2);
    fileFields->setColumnStretch(1, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(validateButton);
    buttons->addWidget(networkButton);
    buttons->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(timerRadio);
    layout->addLayout(timerFields);
    layout->addSpacing(6);
    layout->addWidget(separator);
    layout->addSpacing(6);
    layout->addWidget(fileRadio);
    layout->addLayout(fileFields);
    layout->addSpacing(12);
    layout->addWidget(statusLabel);
    layout->addLayout(buttons);
    layout->addSpacing(12);
    layout->addWidget(autoLaunchCheck);
    layout->addStretch(1);

    // Only what the user does counts: the page's own refills of the fields must not clear the
    // result of a test.
    connect(addressEdit, &QLineEdit::textEdited, this, &CommunicationSettingsDialog::OnChangeAddressOrPort);
    connect(portEdit, &QLineEdit::textEdited, this, &CommunicationSettingsDialog::OnChangeAddressOrPort);
    connect(validateButton, &QPushButton::clicked, this, &CommunicationSettingsDialog::OnValidateIncomingData);
    connect(browseButton, &QPushButton::clicked, this, &CommunicationSettingsDialog::OnBrowseFile);
    connect(timerRadio, &QRadioButton::clicked, this, &CommunicationSettingsDialog::OnTimerSource);
    connect(fileRadio, &QRadioButton::clicked, this, &CommunicationSettingsDialog::OnFileSource);
    connect(networkButton, &QPushButton::clicked, this, &CommunicationSettingsDialog::OnNetworkUtility);
}

CommunicationSettingsDialog::~CommunicationSettingsDialog() = default;

WizardChoices& CommunicationSettingsDialog::Choices() const
{
    return Model().choices;
}

void CommunicationSettingsDialog::OnInitDialog()
{
    ConfigManager* config = ConfigManager::Instance();
    if (!config || !config->Load(false))
        return;

    WizardChoices& choices = Choices();
    int fromFile = 0;
    SettingsKeys::ReadNumber(*config, SettingsKeys::dataFromFile, fromFile);
    if (fromFile != 0)
        OnFileSource();
    else
        OnTimerSource();

    SettingsKeys::Read(*config, SettingsKeys::address, choices.address);
    int number = 0;
    SettingsKeys::Read(*config, SettingsKeys::port, number);
    choices.port = number == 0 ? QString() : QString::number(number);

    QString text;
    SettingsKeys::Read(*config, SettingsKeys::filePath, text);
    if (!text.isEmpty())
        choices.filePath = text;
    int launch = 0;
    SettingsKeys::Read(*config, SettingsKeys::autoLaunch, launch);
    choices.autoLaunch = launch != 0;
    DoDataExchange(false);
}

void CommunicationSettingsDialog::OnSetActive()
{
    // The sheet shows no Back button on its first page.
    SetWizardButtons(validated ? WizardButtonFlags(WizardButton::Next) : WizardButtonFlags());
}

void CommunicationSettingsDialog::OnKillActive()
{
    // The runner reads the choices after the sheet closed.
    DoDataExchange(true);
}

bool CommunicationSettingsDialog::validatePage()
{
    if (validated)
        return true;
    CurrentWizardUi().Warning(this, LoadText(applicationTitleId), LoadText(validateFirstTextId));
    return false;
}

void CommunicationSettingsDialog::DoDataExchange(bool saveAndValidate)
{
    WizardChoices& choices = Choices();
    if (saveAndValidate) {
        status = statusLabel->text();
        choices.address = addressEdit->text();
        choices.port = portEdit->text();
        choices.filePath = filePathEdit->text();
        choices.mode = fileRadio->isChecked() ? DataSourceMode::DemoFile : DataSourceMode::Timer;
        choices.autoLaunch = autoLaunchCheck->isChecked();
        return;
    }
    statusLabel->setText(status);
    addressEdit->setText(choices.address);
    portEdit->setText(choices.port);
    filePathEdit->setText(choices.filePath);
    (choices.mode == DataSourceMode::Timer ? timerRadio : fileRadio)->setChecked(true);
    autoLaunchCheck->setChecked(choices.autoLaunch);
}

void CommunicationSettingsDialog::EnableGroups()
{
    const bool timer = Choices().mode == DataSourceMode::Timer;
    for (QWidget* control : {static_cast<QWidget*>(timerPrompt), static_cast<QWidget*>(addressLabel),
             static_cast<QWidget*>(addressEdit), static_cast<QWidget*>(portLabel), static_cast<QWidget*>(portEdit)})
        control->setEnabled(timer);
    for (QWidget* control : {static_cast<QWidget*>(filePrompt), static_cast<QWidget*>(fileLabel),
             static_cast<QWidget*>(filePathEdit), static_cast<QWidget*>(browseButton)})
        control->setEnabled(!timer);
}

void CommunicationSettingsDialog::OnChangeAddressOrPort()
{
    validated = false;
}

void CommunicationSettingsDialog::OnTimerSource()
{
    Choices().mode = DataSourceMode::Timer;
    EnableGroups();
    statusLabel->setText(QString());
    SetWizardButtons({});
}

void CommunicationSettingsDialog::OnFileSource()
{
    Choices().mode = DataSourceMode::DemoFile;
    EnableGroups();
    statusLabel->setText(QString());
    SetWizardButtons({});
}

bool CommunicationSettingsDialog::IsDataSourceUnchanged() const
{
    // Compared with the source the acquisition was started with, whatever the page showed when it
    // was created.
    const AppSettings& inUse = Model().Settings();
    const WizardChoices& choices = Choices();
    if (choices.mode == DataSourceMode::Timer) {
        return !inUse.dataFromFile && !choices.address.isEmpty() && !choices.port.isEmpty()
            && choices.address == inUse.source && ParseInt32(choices.port) == inUse.port;
    }
    return inUse.dataFromFile && !choices.filePath.isEmpty() && choices.filePath == inUse.source;
}

std::unique_ptr<CommunicationInterface> CommunicationSettingsDialog::CreateCommunicator() const
{
    const WizardChoices& choices = Choices();
    if (choices.mode == DataSourceMode::DemoFile)
        return std::make_unique<FileCommunicator>(choices.filePath);
    // A port the connection cannot use is refused, never cut to 16 bits.
    const int number = ParseInt32(choices.port);
    if (number < 1 || number > 65535)
        return nullptr;
    return std::make_unique<TcpSocketCommunicator>(choices.address, number);
}

void CommunicationSettingsDialog::OnValidateIncomingData()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const auto restoreCursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });

    status.clear();
    statusLabel->setText(status);
    DoDataExchange(true);

    SystemManager* manager = SystemManager::Instance();
    const bool unchanged = IsDataSourceUnchanged();
    DataPacket& sample = Model().sample;
    if (manager && unchanged && manager->running) {
        sample.Clear();
        Logger::Info(QStringLiteral("System is already running at this Address and Port."));
        if (DataManager::GetDataPacket(sample))
            TestSucceeded();
        else
            TestFailed(noPacketTextId);
        return;
    }

    if (!unchanged)
        Logger::Info(QStringLiteral("Data source has been changed."));
    std::unique_ptr<CommunicationInterface> source = CreateCommunicator();
    sample.Clear();
    if (!source) {
        // Only a port outside 1 to 65535 gives no source: no connection is tried, and the log says
        // why rather than that nothing was there to test.
        Logger::Error(QStringLiteral("Connection test failed. The port \"%1\" is not a number from 1 to 65535.")
                          .arg(Choices().port));
        TestFailed(noConnectionTextId);
        return;
    }
    Logger::Info(QStringLiteral("Testing Connection with new Data Source."));
    bool sampled = true;
    const bool opened = manager && TestSource(std::move(source), sampled);
    if (!opened)
        TestFailed(noConnectionTextId);
    else if (!sampled)
        TestFailed(noPacketTextId);
    else
        TestSucceeded();
}

bool CommunicationSettingsDialog::TestSource(std::unique_ptr<CommunicationInterface> source, bool& sample)
{
    // The test may take two minutes: it runs on a thread of its own while this thread goes on
    // painting and handling every other window. The sheet stays disabled and cannot be closed
    // meanwhile; only an exit can end the wait early.
    ZAVOPropertySheet* sheet = Sheet();
    if (sheet)
        sheet->SetBusy(true);
    else
        setEnabled(false);
    const auto enable = qScopeGuard([this, sheet] {
        if (sheet)
            sheet->SetBusy(false);
        else
            setEnabled(true);
    });

    // The test's thread works on a block of its own, so that a thread left behind by an exit
    // touches nothing that the page or the exit deletes.
    const auto run = std::make_shared<ConnectionTestRun>();
    run->source = std::move(source);
    run->sample = sample;
    if (run->doneFd < 0)
        return false;

    SystemManager* manager = SystemManager::Instance();
    QEventLoop loop;
    QSocketNotifier done(run->doneFd, QSocketNotifier::Read);
    connect(&done, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
    // The signals to end stay with this thread, whose event loop takes them.
    sigset_t all;
    sigset_t previous;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &previous);
    std::thread worker([manager, run] {
        run->opened = manager->TestConnection(run->sample, run->source.get(), &run->packet);
        run->finished = true;
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(run->doneFd, &one, sizeof one);
    });
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    // Ends when the test does, or at once when the program is asked to end (the event loops all
    // end then, also one begun afterwards).
    loop.exec();

    if (!run->finished) {
        // Asked to end: cancelling ends the test's open or read at once (a silent timer would
        // hold it for its whole time-out); only a call the kernel does not return outlasts it.
        if (run->source)
            run->source->Cancel();
        pollfd watched {run->doneFd, POLLIN, 0};
        [[maybe_unused]] const int ready = ::poll(&watched, 1, int(testEndWait.count()));
    }
    if (!run->finished) {
        Logger::Error(QStringLiteral("Connection test did not end: left to finish on its own."));
        worker.detach();
        KeepForLife(run);
        return false;
    }
    worker.join();
    sample = run->sample;
    if (sample)
        Model().sample = run->packet;
    return run->opened;
}

void CommunicationSettingsDialog::TestSucceeded()
{
    std::vector<SideRecord> sides;
    Model().sample.GetSides(sides);
    // A packet without a side gives the later pages no events to offer.
    if (sides.empty()) {
        TestFailed(noPacketTextId);
        return;
    }
    const SideRecord& first = sides.front();
    TestedCounts counts;
    counts.events = int(first.events.size());
    counts.driveThrus = int(sides.size());
    counts.maximumCars = first.maximumCars == -1 ? 0 : first.maximumCars;
    // Kept with the page's other choices until Finish: a test alone changes no setting, since the
    // exit saves whatever the settings in memory hold, also after a cancelled wizard.
    Choices().counts = counts;

    status = LoadText(successTextId);
    validated = true;
    DoDataExchange(false);
    Logger::Info(QStringLiteral("Number of events is %1, Number of Drive-thrus is %2 and  \t\t\t\t\t\t\t number of "
                                "max cars is %3")
                     .arg(counts.events)
                     .arg(counts.driveThrus)
                     .arg(counts.maximumCars));
    SetWizardButtons(WizardButton::Next);
}

void CommunicationSettingsDialog::TestFailed(unsigned textId)
{
    Choices().counts.reset();
    status = LoadText(textId);
    SetWizardButtons({});
    validated = false;
    DoDataExchange(false);
}

void CommunicationSettingsDialog::OnBrowseFile()
{
    const QString chosen
        = CurrentWizardUi().OpenFileName(this, LoadText(fileDialogTitleId), ProgramPaths::ProgramFolder(),
            LoadText(dataFilesTextId) + QStringLiteral(" (*.txt *.dat)"), QStringLiteral("txt"));
    if (!chosen.isEmpty()) {
        Choices().filePath = chosen;
        filePathEdit->setText(chosen);
    }
    SetWizardButtons({});
}

void CommunicationSettingsDialog::OnNetworkUtility()
{
    // Started only when it is there: a missing utility is not reported.
    const QString path = QDir(ProgramPaths::ProgramFolder()).filePath(QStringLiteral("Tolvex.exe"));
    const QFileInfo utility(path);
    if (utility.isFile() && utility.isExecutable())
        CurrentWizardUi().StartProgram(path);
}
