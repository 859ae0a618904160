#pragma once
// A desktop to record that follows a script: the displays and windows it lists, or a failure, the
// stills it hands out, a desktop that asks the user before sharing (answered by the test), and grabbers
// that paint a flat grey. Installs itself while it lives.
#include <atomic>
#include <cstring>
#include <functional>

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
    // The stills handed out; none (with `stillsError`) while unset.
    std::optional<QList<CaptureStill>> stillList;
    QString stillsError;
    // While set, prepare() waits for answerPrepare(); until then it answers at once with `prepareError`.
    bool askFirst = false;
    QString prepareError;
    std::function<void(const QString&)> pendingPrepare;
    int prepares = 0;

    void answerPrepare(const QString& error) {
        auto done = std::move(pendingPrepare);
        pendingPrepare = nullptr;
        if (done) done(error);
    }
    void prepare(std::function<void(const QString&)> done) override {
        ++prepares;
        if (askFirst)
            pendingPrepare = std::move(done);
        else
            done(prepareError);
    }
    void stills(std::optional<QRect> only, StillsDone done) override {
        if (!stillList) return done(std::nullopt, stillsError);
        QList<CaptureStill> out;
        for (const CaptureStill& still : *stillList)
            if (!only || still.frame == *only) out.append(still);
        done(out, QString());
    }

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
