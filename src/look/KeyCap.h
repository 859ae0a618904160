#pragma once
// A key label chip: the label verbatim on a small card-coloured cap with a hairline and a faint shadow.
#include <QWidget>

class KeyCap : public QWidget {
    Q_OBJECT
public:
    explicit KeyCap(const QString& label, QWidget* parent = nullptr);
    QString label() const { return label_; }
    void setLabel(const QString& label);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void changeEvent(QEvent* event) override;

private:
    QFont capFont() const;
    QString label_;
};
