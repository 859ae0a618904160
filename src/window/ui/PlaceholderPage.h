#pragma once
// A page that is not built yet: its name, centred on the canvas.
#include <QWidget>

class QLabel;

class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    explicit PlaceholderPage(const QString& name, QWidget* parent = nullptr);
    QString name() const { return name_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QString name_;
    QLabel* title_;
};
