#pragma once
// The tray icon and its menu. The icon follows the run state by symbol name (drawn from the icon theme,
// tinted when a colour is given); the menu is filled by `fill` each time it is about to open and
// whenever rebuild() is called. Without a tray host on the desktop it stays hidden, says so once in the
// log, and the program runs on.
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QSystemTrayIcon;

class StatusItem : public QObject {
    Q_OBJECT
public:
    StatusItem();
    ~StatusItem() override;

    void setIcon(const QString& symbol, const std::optional<QColor>& tint);
    QString symbol() const { return symbol_; }
    std::optional<QColor> tint() const { return tint_; }

    // The theme icon drawn for a symbol name.
    static QString themeIcon(const QString& symbol);

    std::function<void(QMenu&)> fill;
    void rebuild();
    QMenu* menu() const { return menu_.get(); }
    bool shown() const;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString symbol_;
    std::optional<QColor> tint_;
};
