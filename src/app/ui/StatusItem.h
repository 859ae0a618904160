#pragma once
// The tray icon and its menu. The icon is the program's own, with the run state drawn over it by symbol
// name (a badge in the given colour while recording, a busy badge while writing up); the menu is filled by `fill` each
// time it is about to open and whenever rebuild() is called. Without a tray host on the desktop it stays hidden, says
// so once in the log, and the program runs on.
#include <QColor>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QImage;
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

    // The tray picture for a symbol name and tint, `size` pixels square.
    static QImage picture(const QString& symbol, const std::optional<QColor>& tint, int size);

    std::function<void(QMenu&)> fill;
    void rebuild();
    QMenu* menu() const { return menu_.get(); }
    bool shown() const;
    QString toolTip() const;

private:
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> tray_;
    QString symbol_;
    std::optional<QColor> tint_;
};
