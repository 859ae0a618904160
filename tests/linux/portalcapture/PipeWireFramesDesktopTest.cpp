// The frames of a shared screen read from PipeWire, from a stand-in of the compositor's screen stream on
// the rig's PipeWire: cut to the recorded area as they change, and ended once the screen is no longer
// shared.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QFile>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "linux/portalcapture/FrameSource.h"
#include "linux/portalcapture/PipeWireFrames.h"
#include "support/WaylandTest.h"

namespace {

// A connection to the session's PipeWire, as the portal hands one over.
int pipewireConnection() {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray path = QFile::encodeName(qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/pipewire-0"));
    std::strncpy(address.sun_path, path.constData(), sizeof address.sun_path - 1);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

template <typename Check>
bool within(double seconds, Check check) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return check();
}

class PipeWireFramesDesktopTest : public WaylandTest {
protected:
    WaylandDesktop::Options options() const override {
        WaylandDesktop::Options o;
        o.pipewire = true;
        return o;
    }
};

TEST_F(PipeWireFramesDesktopTest, TheSharedScreensFramesAreCutToTheAreaUntilTheSharingEnds) {
    FrameSource screen;
    const quint32 node = screen.start();
    ASSERT_NE(node, 0u);
    const int fd = pipewireConnection();
    ASSERT_GE(fd, 0);
    bool closed = false;
    QString error;
    // The stream shows a desktop of 32 × 24 at twice the pixels; the area is its middle.
    std::unique_ptr<PipeWireFrames> frames =
        PipeWireFrames::open(fd, node, QRect(8, 4, 16, 8), QRect(0, 0, 32, 24), [&] { closed = true; }, error);
    ASSERT_TRUE(frames) << error.toStdString();
    ASSERT_EQ(frames->width(), 16);
    ASSERT_EQ(frames->height(), 8);
    std::vector<uchar> pixels(16 * 8 * 4);
    ASSERT_TRUE(frames->grab(pixels.data(), 16 * 4));
    // Each pixel the nearest of frame pixels (16..47, 8..23).
    EXPECT_EQ(pixels[0], 16);
    EXPECT_EQ(pixels[1], 8);
    const size_t last = (7 * 16 + 15) * 4;
    EXPECT_EQ(pixels[last], 46);
    EXPECT_EQ(pixels[last + 1], 22);
    const uchar first = pixels[2];
    EXPECT_TRUE(within(3, [&] { return frames->grab(pixels.data(), 16 * 4) && pixels[2] != first; }))
        << "the picture did not follow the screen";

    screen.stop();
    EXPECT_TRUE(within(5, [&] { return !frames->grab(pixels.data(), 16 * 4); })) << "the end went unnoticed";
    frames.reset();
    EXPECT_TRUE(closed);
}

}  // namespace
