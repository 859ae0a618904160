/*
 * Fills the screenshot seam with calls to the shared taker and hands the screenshot hooks their
 * captions and sounds.
 */
#include "app/ShotParts.h"

#include "screenshots/ui/ShotHooks.h"
#include "screenshots/ui/ShotTaker.h"

namespace {
class ShotTools final : public ShotTakerSeam {
public:
    void grabText() override { ShotTaker::shared().grabText(); }
    void screenshotRegion() override { ShotTaker::shared().screenshot(ShotTaker::Area::region); }
};
}  // namespace

namespace ShotParts {
void install(std::unique_ptr<ShotTakerSeam>& shots, const std::unique_ptr<ToolKeysSeam>& keys,
             std::function<void(const QString&)> sound) {
    shots = std::make_unique<ShotTools>();
    // Holds a reference to the caller's pointer, which must outlive the hook; while it is null the
    // caption is empty.
    ShotHooks::setToolKey([&keys](const QString& tool) { return keys ? keys->label(tool) : QString(); });
    ShotHooks::setPlaySound(std::move(sound));
}
}  // namespace ShotParts
