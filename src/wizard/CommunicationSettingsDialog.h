#pragma once

#include "ZavoPage.h"

#include <QString>

#include <memory>

class DataPacket;

// The wizard's first page (dialog 131): where the timer data comes from, the start at log-on,
// and the connection test that must receive one whole packet before Next is allowed.
class CommunicationSettingsDialog : public ZavoPage {
    Q_OBJECT

public:
    static constexpr int dialogId = 131;

    explicit CommunicationSettingsDialog(QWidget* parent = nullptr);
    ~CommunicationSettingsDialog() override;

    QString GetAddress() const { return address; }
    QString GetPort() const { return port; }

    // The sample packet of the last successful test; null before one. The runner deletes it.
    std::unique_ptr<DataPacket> packet;
    bool validated = false;
    QString status;
    QString address;
    QString port;
    QString filePath;
    int mode = 0; // 0 timer, 1 demo file
    int savedMode = 0;
    int autoLaunch = 0;
};
