#pragma once

#include <QIcon>
#include <QString>

#include <functional>
#include <memory>

class QMenu;
class QSystemTrayIcon;

// The icon in the notification area. Sessions without one (kiosks, headless runs) report it
// unavailable, and the window must then never be hidden.
class TrayPort {
public:
    enum class Click { Open, Other };

    virtual ~TrayPort() = default;
    virtual bool IsAvailable() const = 0;
    // Shows the icon with its tip and menu; the menu is not owned.
    virtual void Add(const QIcon& icon, const QString& tip, QMenu* menu) = 0;
    virtual void SetMenu(QMenu* menu) = 0;
    virtual void Remove() = 0;

    // Called on a click on the icon.
    std::function<void(Click)> clicked;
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
