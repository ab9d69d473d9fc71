#include "TrayPort.h"

QtTrayPort::QtTrayPort()
    : icon(std::make_unique<QSystemTrayIcon>())
{
    // The context menu is shown by Qt itself; the frame decides what the other activations do.
    QObject::connect(icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (activated)
            activated(reason);
    });
}

QtTrayPort::~QtTrayPort() = default;

bool QtTrayPort::IsAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void QtTrayPort::Add(const QIcon& image, const QString& tip, QMenu* menu)
{
    icon->setIcon(image);
    icon->setToolTip(tip);
    icon->setContextMenu(menu);
    icon->show();
}

void QtTrayPort::SetMenu(QMenu* menu)
{
    icon->setContextMenu(menu);
}

void QtTrayPort::Remove()
{
    icon->hide();
}
