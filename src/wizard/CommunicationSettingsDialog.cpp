#include "CommunicationSettingsDialog.h"

#include "DataPacket.h"

CommunicationSettingsDialog::CommunicationSettingsDialog(QWidget* parent)
    : ZavoPage(dialogId, parent)
{
}

CommunicationSettingsDialog::~CommunicationSettingsDialog() = default;
