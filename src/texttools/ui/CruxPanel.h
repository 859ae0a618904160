#pragma once
// The one floating Crux panel: built on the first request and kept until quit, at the top right of the
// work area, above other windows and on every desktop, never taking the focus from the application in
// front. Event loop only.
#include <QObject>
#include <QPointer>
#include <optional>

#include "texttools/CruxModel.h"

class CruxView;
class QWidget;

class CruxPanel : public QObject {
    Q_OBJECT
public:
    explicit CruxPanel(QObject* parent = nullptr);
    ~CruxPanel() override;

    CruxModel& model() { return model_; }
    // A new request: the working state, shown at the top right. Answers the request's number.
    int show(int words);
    // The answer of request `request`: shown and re-fitted unless a newer request started meanwhile
    // (then false). A hidden panel stays hidden.
    bool finish(int request, const std::optional<CruxNotes>& notes, bool modelThere = true);
    // Sizes the panel to its content, 24 in from the top right of the primary screen's work area.
    void position();
    void hide();
    bool showing() const;
    QWidget* panel() const;

private:
    CruxModel model_;
    QPointer<CruxView> panel_;
};
