#pragma once
// A desktop to record that follows a script: the displays and windows it lists, or a failure, and
// grabbers that paint a flat grey. Installs itself while it lives.
#include <atomic>
#include <cstring>

#include "platform/ScreenCapture.h"

class ScriptedScreenCapture final : public ScreenCapture {
public:
    ScriptedScreenCapture() { ScreenCapture::setShared(this); }
    ~ScriptedScreenCapture() override { ScreenCapture::setShared(nullptr); }

    CaptureContent listed;
    QString failure;  // content() fails with it when set
    // Grabs fail while set, as when the recorded window goes; every grab is counted.
    std::atomic<bool> failGrabs{false};
    std::atomic<int> grabs{0};

    std::optional<CaptureContent> content(QString& error) override {
        if (!failure.isEmpty()) {
            error = failure;
            return std::nullopt;
        }
        return listed;
    }
    std::unique_ptr<ScreenFrames> open(const QRect& area, quint64, QString&) override {
        struct Grey final : ScreenFrames {
            ScriptedScreenCapture* owner = nullptr;
            QSize size;
            int width() const override { return size.width(); }
            int height() const override { return size.height(); }
            bool grab(uchar* pixels, int stride) override {
                ++owner->grabs;
                if (owner->failGrabs) return false;
                std::memset(pixels, 0x80, size_t(stride) * size_t(size.height()));
                return true;
            }
        };
        auto grey = std::make_unique<Grey>();
        grey->owner = this;
        grey->size = area.size();
        return grey;
    }
};
