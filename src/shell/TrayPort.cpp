#include "TrayPort.h"

#include <QSystemTrayIcon>

QtTrayPort::QtTrayPort()
    : icon(std::make_unique<QSystemTrayIcon>())
{
    QObject::connect(icon.get(), &QSystemTrayIcon::activated, [this](QSystemTrayIcon::ActivationReason reason) {
        if (!clicked)
            return;
        // Status-notifier hosts report a plain activation and never a double click; both open the
        // window. The context menu is shown by Qt itself.
        if (reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger)
            clicked(Click::Open);
        else
            clicked(Click::Other);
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
