#pragma once
// One kept result in the tools page's archive: a mode bar, the headline, a line of facts (when, from
// where, how many fixes, whether it was asked for by voice). Open, it shows the original and the result
// with buttons to copy, load the original back and delete. Whether it is open is the list's to decide.
#include <QWidget>

#include "core/Capture.h"
#include "texttools/ToolMode.h"

class QLabel;
class QToolButton;

class ArchiveRow : public QWidget {
    Q_OBJECT
public:
    // `fixCount`: the proofread's fix count (not shown for crux rows).
    ArchiveRow(const Capture& c, ToolMode mode, bool open, int fixCount, QWidget* parent = nullptr);

    const Capture& capture() const { return c_; }
    bool isOpen() const { return open_; }
    QString headline() const;
    QString facts() const;
    bool hovered() const { return hover_; }
    // The header's copy button (shown only while the pointer is over a closed row).
    QToolButton* hoverCopy() const { return hoverCopy_; }
    // Whether the capture's headline is longer than the row shows.
    static constexpr int headlineLimit = 180;

signals:
    void toggled();
    void reuse();
    void remove();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setHover(bool hover);
    QWidget* expanded();

    Capture c_;
    ToolMode mode_;
    bool open_;
    bool hover_ = false;
    QWidget* header_;
    QLabel* headline_;
    QLabel* facts_;
    QToolButton* hoverCopy_;
};
