#pragma once

#include <QIcon>
#include <QString>
#include <QSystemTrayIcon>

#include <functional>
#include <memory>

class QMenu;

// The icon in the notification area. Sessions without one (kiosks, headless runs) report it
// unavailable, and the window must then never be hidden.
class TrayPort {
public:
    virtual ~TrayPort() = default;
    virtual bool IsAvailable() const = 0;
    // Shows the icon with its tip and menu; the menu is not owned.
    virtual void Add(const QIcon& icon, const QString& tip, QMenu* menu) = 0;
    virtual void SetMenu(QMenu* menu) = 0;
    virtual void Remove() = 0;

    // Called with every activation of the icon, as the notification area reports it (a click, a
    // double click, the context menu's button).
    std::function<void(QSystemTrayIcon::ActivationReason)> activated;
};

// The real icon, through QSystemTrayIcon.
class QtTrayPort : public TrayPort {
public:
    QtTrayPort();
    ~QtTrayPort() override;
    bool IsAvailable() const override;
    void Add(const QIcon& icon, const QString& tip, QMenu* menu) override;
    void SetMenu(QMenu* menu) override;
    void Remove() override;

private:
    std::unique_ptr<QSystemTrayIcon> icon;
};
