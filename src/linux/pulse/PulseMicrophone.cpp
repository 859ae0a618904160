// The default microphone through PulseAudio (or PipeWire's PulseAudio server): a connection of our own
// for every question and every recording, so nothing outlives a sound server that goes away.
#include <pulse/error.h>
#include <pulse/pulseaudio.h>

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Microphone.h"
#include "platform/SystemAudio.h"

namespace {

constexpr qint64 kAnswerWithinMs = 2000;  // a sound server that does not answer in time counts as none
// The server hands over what the device captured once a fragment has gathered. At the start the
// fragments are short, so the first buffer follows its last sound closely (the buffer itself needs
// 46 ms of sound at 44.1 kHz; much shorter fragments would only wake the device and the server more
// often). After the first tenth of a second they grow to about 21 ms at 48 kHz, which costs fewer
// wake-ups while recording and is still as fresh as the live transcription needs.
constexpr int kFirstFragmentMs = 12;
constexpr int kStartMs = 100;
constexpr int kReadFrames = 1024;

const char* const kClientName = "Parlune";

// One connection to the sound server, driven by a main loop of its own on the caller's thread.
class Connection {
public:
    Connection() : loop_(pa_mainloop_new()) {
        if (loop_) context_ = pa_context_new(pa_mainloop_get_api(loop_), kClientName);
    }
    ~Connection() {
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_) pa_mainloop_free(loop_);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // No server is started for us: a desktop without one has no microphone.
    bool connect() {
        if (!context_ || pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;
        runUntil([this] {
            const pa_context_state_t state = pa_context_get_state(context_);
            return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        });
        return pa_context_get_state(context_) == PA_CONTEXT_READY;
    }

    // Waits for an operation to end; false when it failed to start or took too long.
    bool wait(pa_operation* operation) {
        if (!operation) return false;
        const bool done = runUntil([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
        if (!done) pa_operation_cancel(operation);
        pa_operation_unref(operation);
        return done;
    }

    pa_context* context() const { return context_; }
    pa_mainloop* loop() const { return loop_; }
    bool ready() const { return context_ && pa_context_get_state(context_) == PA_CONTEXT_READY; }

    // Drives the main loop on this thread until `done`; false on a time-out or a failed loop.
    bool runUntil(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (!done()) {
            if (waited.elapsed() > kAnswerWithinMs) return false;
            if (pa_mainloop_prepare(loop_, 50'000) < 0 || pa_mainloop_poll(loop_) < 0 ||
                pa_mainloop_dispatch(loop_) < 0)
                return false;
        }
        return true;
    }

private:
    pa_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
};

struct ServerAnswer {
    std::string source;
    std::string sink;
    quint32 cookie = 0;
};

struct SourceAnswer {
    bool found = false;
    MicrophoneInfo info;
    quint32 index = 0;
};

const QString kNoMicrophone = QStringLiteral("No microphone found");

// A record stream on a connection of its own. The connection's main loop runs on the stream's thread
// while it records and is driven by the caller's thread only before and after.
class PulseStream final : public MicrophoneStream {
public:
    // `connection`, when given, is the one the input was found on, so a start needs no second one.
    // `purpose` names the stream in the sound server's own lists.
    PulseStream(MicrophoneInfo info, std::unique_ptr<Connection> connection, const char* purpose = "Dictation")
        : info_(std::move(info)), purpose_(purpose), connection_(std::move(connection)) {}
    ~PulseStream() override { stop(); }

    const MicrophoneInfo& info() const override { return info_; }

    bool start(Sink sink, QString& error) override {
        stop();
        error = QStringLiteral("The microphone \"%1\" could not be opened").arg(info_.description);
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, quint32(info_.sampleRate), quint8(info_.channels)};
        if (!pa_sample_spec_valid(&spec)) return false;
        // The connection the input was found on serves if it is still up; a server that went away
        // since is looked for afresh.
        if (!connection_ || !connection_->ready()) {
            connection_ = std::make_unique<Connection>();
            if (!connection_->connect()) {
                connection_.reset();
                return false;
            }
        }
        frameBytes_ = pa_frame_size(&spec);
        stream_ = pa_stream_new(connection_->context(), purpose_, &spec, nullptr);
        if (!stream_) {
            connection_.reset();
            return false;
        }
        sink_ = std::move(sink);
        started_ = 0;
        lost_ = false;
        stopping_ = false;
        pa_stream_set_read_callback(stream_, &PulseStream::readable, this);
        pa_stream_set_state_callback(stream_, &PulseStream::stateChanged, this);
        const pa_buffer_attr attr = bufferFor(std::max(1, info_.sampleRate * kFirstFragmentMs / 1000));
        const QByteArray device = info_.name.toUtf8();
        // The server sizes the device's own latency to the fragment asked for.
        const bool ready =
            pa_stream_connect_record(stream_, device.constData(), &attr, PA_STREAM_ADJUST_LATENCY) == 0 &&
            connection_->runUntil([this] { return pa_stream_get_state(stream_) != PA_STREAM_CREATING; }) &&
            pa_stream_get_state(stream_) == PA_STREAM_READY;
        if (!ready) {
            release();
            return false;
        }
        error.clear();
        reader_ = std::thread([this] {
            pa_mainloop* loop = connection_->loop();
            while (!stopping_ && !lost_)
                if (pa_mainloop_iterate(loop, 1, nullptr) < 0) lost_ = true;
        });
        return true;
    }

    void stop() override {
        if (reader_.joinable()) {
            stopping_ = true;
            pa_mainloop_wakeup(connection_->loop());
            reader_.join();
        }
        release();
    }

    bool lost() const override { return lost_; }

private:
    // Buffer sizes for fragments of `frames`; the rest is the server's choice.
    pa_buffer_attr bufferFor(int frames) const {
        pa_buffer_attr attr{};
        attr.maxlength = quint32(-1);
        attr.tlength = attr.prebuf = attr.minreq = quint32(-1);
        attr.fragsize = quint32(size_t(frames) * frameBytes_);
        return attr;
    }

    // Ends the stream and the connection; the reader is not running.
    void release() {
        if (stream_) {
            pa_stream_set_read_callback(stream_, nullptr, nullptr);
            pa_stream_set_state_callback(stream_, nullptr, nullptr);
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
            stream_ = nullptr;
        }
        connection_.reset();
        sink_ = nullptr;
    }

    static void stateChanged(pa_stream* stream, void* self) {
        const pa_stream_state_t state = pa_stream_get_state(stream);
        // The device or the server went away.
        if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) static_cast<PulseStream*>(self)->lost_ = true;
    }

    static void readable(pa_stream* stream, size_t, void* self) {
        auto* me = static_cast<PulseStream*>(self);
        const void* data = nullptr;
        size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0) {
            if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) break;
            const int frames = int(bytes / me->frameBytes_);
            if (data) {
                me->sink_(static_cast<const float*>(data), frames);
            } else {
                // A gap the server could not fill is silence of its length, so what follows keeps its time.
                me->silence_.assign(bytes / sizeof(float), 0.0f);
                me->sink_(me->silence_.data(), frames);
            }
            pa_stream_drop(stream);
            me->started_ += frames;
        }
        if (me->started_ >= 0 && me->started_ * 1000 >= (long long)me->info_.sampleRate * kStartMs) {
            me->started_ = -1;  // from now on the fragments stay long
            const pa_buffer_attr attr = me->bufferFor(kReadFrames);
            if (pa_operation* operation = pa_stream_set_buffer_attr(stream, &attr, nullptr, nullptr))
                pa_operation_unref(operation);
        }
    }

    MicrophoneInfo info_;
    const char* purpose_;
    std::unique_ptr<Connection> connection_;
    pa_stream* stream_ = nullptr;
    Sink sink_;
    size_t frameBytes_ = 0;
    long long started_ = 0;       // frames delivered at the short fragments; -1 once they have grown
    std::vector<float> silence_;  // on the reader's thread only
    std::thread reader_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> lost_{false};
};

// The server's defaults; none when it does not answer.
std::optional<ServerAnswer> serverDefaults(Connection& connection) {
    ServerAnswer server;
    const bool answered = connection.wait(pa_context_get_server_info(
        connection.context(),
        [](pa_context*, const pa_server_info* info, void* data) {
            auto* answer = static_cast<ServerAnswer*>(data);
            if (!info) return;
            answer->source = info->default_source_name ? info->default_source_name : "";
            answer->sink = info->default_sink_name ? info->default_sink_name : "";
            answer->cookie = info->cookie;
        },
        &server));
    if (!answered) return std::nullopt;
    return server;
}

}  // namespace

namespace Microphone {

namespace {
std::optional<MicrophoneInfo> defaultInputOn(Connection& connection, QString& error) {
    if (!connection.connect()) {
        error = kNoMicrophone;
        return std::nullopt;
    }
    const std::optional<ServerAnswer> answer = serverDefaults(connection);
    if (!answer || answer->source.empty()) {
        error = kNoMicrophone;
        return std::nullopt;
    }
    const ServerAnswer& server = *answer;
    SourceAnswer source;
    connection.wait(pa_context_get_source_info_by_name(
        connection.context(), server.source.c_str(),
        [](pa_context*, const pa_source_info* info, int last, void* data) {
            auto* answer = static_cast<SourceAnswer*>(data);
            // A sink's monitor is what the computer plays, not a microphone; the server falls back to
            // one when the last real input goes.
            if (last || !info || info->monitor_of_sink != PA_INVALID_INDEX) return;
            answer->found = true;
            answer->index = info->index;
            answer->info.name = QString::fromUtf8(info->name);
            answer->info.description = QString::fromUtf8(info->description ? info->description : info->name);
            answer->info.sampleRate = int(info->sample_spec.rate);
            answer->info.channels = int(info->sample_spec.channels);
        },
        &source));
    if (!source.found || source.info.sampleRate <= 0 || source.info.channels <= 0) {
        error = kNoMicrophone;
        return std::nullopt;
    }
    source.info.identity = QStringLiteral("%1/%2/%3").arg(server.cookie).arg(source.index).arg(source.info.name);
    return source.info;
}
}  // namespace

std::optional<MicrophoneInfo> defaultInput(QString& error) {
    Connection connection;
    return defaultInputOn(connection, error);
}

std::unique_ptr<MicrophoneStream> openDefault(QString& error) {
    auto connection = std::make_unique<Connection>();
    std::optional<MicrophoneInfo> input = defaultInputOn(*connection, error);
    if (!input) return nullptr;
    return std::make_unique<PulseStream>(std::move(*input), std::move(connection));
}

std::unique_ptr<MicrophoneStream> openSystemSound(int rate, QString& error) {
    auto connection = std::make_unique<Connection>();
    if (!connection->connect()) {
        error = QStringLiteral("No sound server to record the computer's sound from");
        return nullptr;
    }
    MicrophoneInfo monitor;
    monitor.name = QStringLiteral("@DEFAULT_MONITOR@");
    monitor.description = QStringLiteral("The computer's sound");
    monitor.sampleRate = rate;
    monitor.channels = 1;
    monitor.identity = monitor.name;
    return std::make_unique<PulseStream>(std::move(monitor), std::move(connection));
}

}  // namespace Microphone

namespace SystemAudio {

std::unique_ptr<MicrophoneStream> openDefault(QString& error) {
    auto owned = std::make_unique<Connection>();
    Connection& connection = *owned;
    if (!connection.connect()) {
        error = QStringLiteral("No sound server found");
        return nullptr;
    }
    const std::optional<ServerAnswer> server = serverDefaults(connection);
    if (!server || server->sink.empty()) {
        error = QStringLiteral("No sound output found");
        return nullptr;
    }
    struct SinkAnswer {
        bool found = false;
        MicrophoneInfo info;
    } sink;
    connection.wait(pa_context_get_sink_info_by_name(
        connection.context(), server->sink.c_str(),
        [](pa_context*, const pa_sink_info* info, int last, void* data) {
            auto* answer = static_cast<SinkAnswer*>(data);
            if (last || !info || !info->monitor_source_name) return;
            answer->found = true;
            answer->info.name = QString::fromUtf8(info->monitor_source_name);
            answer->info.description = QString::fromUtf8(info->description ? info->description : info->name);
            answer->info.identity = QString::fromUtf8(info->name);
        },
        &sink));
    if (!sink.found) {
        error = QStringLiteral("The sound output has no monitor to record from");
        return nullptr;
    }
    // The server converts the output's format to the one asked for.
    sink.info.sampleRate = sampleRate;
    sink.info.channels = channels;
    return std::make_unique<PulseStream>(std::move(sink.info), std::move(owned), "Meeting");
}

}  // namespace SystemAudio
