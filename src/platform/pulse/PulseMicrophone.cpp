// The default microphone through PulseAudio (or PipeWire's PulseAudio server): a connection of our own
// for every question and every recording, so nothing outlives a sound server that goes away.
#include <pulse/error.h>
#include <pulse/pulseaudio.h>
#include <pulse/simple.h>

#include <QElapsedTimer>
#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Microphone.h"
#include "platform/SystemAudio.h"

namespace {

constexpr qint64 kAnswerWithinMs = 2000;  // a sound server that does not answer in time counts as none
constexpr int kReadFrames = 1024;         // frames per read: about 21 ms at 48 kHz, the most stop() waits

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

private:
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

class PulseStream final : public MicrophoneStream {
public:
    // `purpose` names the stream in the sound server's own lists.
    explicit PulseStream(MicrophoneInfo info, const char* purpose = "Dictation")
        : info_(std::move(info)), purpose_(purpose) {}
    ~PulseStream() override { stop(); }

    const MicrophoneInfo& info() const override { return info_; }

    bool start(Sink sink, QString& error) override {
        stop();
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, quint32(info_.sampleRate), quint8(info_.channels)};
        const auto frameBytes = quint32(sizeof(float) * quint32(info_.channels));
        pa_buffer_attr attr{};
        attr.maxlength = quint32(-1);
        attr.tlength = attr.prebuf = attr.minreq = quint32(-1);
        attr.fragsize = frameBytes * kReadFrames;
        int code = 0;
        const QByteArray device = info_.name.toUtf8();
        if (pa_sample_spec_valid(&spec))
            simple_ = pa_simple_new(nullptr, kClientName, PA_STREAM_RECORD, device.constData(), purpose_, &spec,
                                    nullptr, &attr, &code);
        if (!simple_) {
            error = QStringLiteral("The microphone \"%1\" could not be opened").arg(info_.description);
            return false;
        }
        lost_ = false;
        stopping_ = false;
        reader_ = std::thread([this, sink = std::move(sink), frameBytes] {
            std::vector<float> samples(std::size_t(kReadFrames) * std::size_t(info_.channels));
            int readError = 0;
            while (!stopping_) {
                if (pa_simple_read(simple_, samples.data(), std::size_t(frameBytes) * kReadFrames, &readError) < 0) {
                    lost_ = true;  // the device or the server went away
                    return;
                }
                sink(samples.data(), kReadFrames);
            }
        });
        return true;
    }

    void stop() override {
        stopping_ = true;
        if (reader_.joinable()) reader_.join();
        if (simple_) pa_simple_free(simple_);
        simple_ = nullptr;
    }

    bool lost() const override { return lost_; }

private:
    MicrophoneInfo info_;
    const char* purpose_;
    pa_simple* simple_ = nullptr;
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

std::optional<MicrophoneInfo> defaultInput(QString& error) {
    Connection connection;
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

std::unique_ptr<MicrophoneStream> openDefault(QString& error) {
    std::optional<MicrophoneInfo> input = defaultInput(error);
    if (!input) return nullptr;
    return std::make_unique<PulseStream>(std::move(*input));
}

std::unique_ptr<MicrophoneStream> openSystemSound(int rate, QString& error) {
    Connection connection;
    if (!connection.connect()) {
        error = QStringLiteral("No sound server to record the computer's sound from");
        return nullptr;
    }
    MicrophoneInfo monitor;
    monitor.name = QStringLiteral("@DEFAULT_MONITOR@");
    monitor.description = QStringLiteral("The computer's sound");
    monitor.sampleRate = rate;
    monitor.channels = 1;
    monitor.identity = monitor.name;
    return std::make_unique<PulseStream>(std::move(monitor));
}

}  // namespace Microphone

namespace SystemAudio {

std::unique_ptr<MicrophoneStream> openDefault(QString& error) {
    Connection connection;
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
    return std::make_unique<PulseStream>(std::move(sink.info), "Meeting");
}

}  // namespace SystemAudio
