#include "app/FixBar.h"

#include "correction/InPlaceFix.h"
#include "fixbar/FixChooser.h"
#include "correction/ui/FixBarWindow.h"

FixBar::FixBar() : chooser_(std::make_unique<FixChooser>(FixBarWindow::factory())) {}
FixBar::~FixBar() = default;
bool FixBar::showing() const { return chooser_->showing(); }
void FixBar::hide() { chooser_->hide(); }
void FixBar::moveOn(const QString& reason) { chooser_->moveOn(reason); }

void InPlaceWatch::startWatching() { InPlaceFix::startWatching(); }
