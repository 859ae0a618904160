#pragma once
// Puts the screenshots in the tools' seam and gives them the controller's sounds and shortcut captions.
#include <QString>
#include <functional>
#include <memory>

#include "app/seams/PillSeams.h"
#include "app/seams/ShotSeam.h"

namespace ShotParts {
// `keys` is read at each use, so a later replacement of the captions' seam is followed.
void install(std::unique_ptr<ShotTakerSeam>& shots, const std::unique_ptr<ToolKeysSeam>& keys,
             std::function<void(const QString&)> sound);
}  // namespace ShotParts
