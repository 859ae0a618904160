/*
 * Tells whether another program is recording from the default microphone, by keeping a connection
 * to the PulseAudio server on a thread of its own. The first call to inUse() or changes() starts
 * that thread; server events then trigger a refresh, which collects the default source, the
 * sources and the recording streams and boils them down to one flag. Callers read just that flag
 * and a change counter, both atomic, so they do not wait for the server's replies. When the
 * connection fails or is lost, the flag goes false and a timer tries again.
 */
#include "linux/pulse/PulseMicUse.h"

#include <pulse/pulseaudio.h>
#include <unistd.h>

#include <QHash>
#include <mutex>
#include <vector>

#include "core/Log.h"

namespace {

constexpr pa_usec_t kLookAgainUsec = 3 * PA_USEC_PER_SEC;  // a missing sound server is looked for this often

MicUse* installedUse = nullptr;

}  // namespace

MicUse& MicUse::shared() {
    if (installedUse) return *installedUse;
    // Never destroyed: its thread may still be talking to the server when the program exits.
    static PulseMicUse* use = new PulseMicUse;
    return *use;
}

// The pointer is not owned, so it must outlive its use here; null brings shared() back to the
// PulseAudio one.
void MicUse::setShared(MicUse* use) { installedUse = use; }

// A stream with an unknown process number (0) counts as someone else's: with ownPid 4200, a stream
// of pid 0 or 5000 counts and one of pid 4200 does not. An empty default source matches nothing,
// even a stream whose source name is empty too.
bool PulseMicUse::counts(const Stream& stream, const QString& defaultSource, qint64 ownPid) {
    if (defaultSource.isEmpty() || stream.source != defaultSource || stream.fromMonitor) return false;
    if (!stream.ownedByClient || stream.corked) return false;
    return stream.pid == 0 || stream.pid != ownPid;
}

// Everything but `answer` belongs to the loop's thread (or to whoever holds the loop's lock).
struct PulseMicUse::Watch {
    // A recording stream as the server lists it, naming its source by index; finish() looks up the
    // name once the lists are in.
    struct Output {
        quint32 source = PA_INVALID_INDEX;
        bool client = false;
        qint64 pid = 0;
        bool corked = false;
    };

    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_time_event* retry = nullptr;
    std::atomic<bool> answer{false};
    // Starts at 1, so that a 0 from PulseMicUse::changes() can only mean that no watch is running.
    std::atomic<quint64> changes{1};
    const qint64 ownPid = qint64(::getpid());

    bool refreshing = false;
    bool again = false;  // a change came in while a refresh ran
    QString defaultSource;
    QHash<quint32, std::pair<QString, bool>> sources;  // index → name, is a monitor
    std::vector<Output> outputs;
    bool saidLost = false;

    pa_mainloop_api* api() const { return pa_threaded_mainloop_get_api(loop); }

    void connect() {
        context = pa_context_new(api(), "Parlune");
        if (!context) {
            lookAgainLater();
            return;
        }
        pa_context_set_state_callback(
            context, [](pa_context* c, void* data) { static_cast<Watch*>(data)->stateChanged(c); }, this);
        // The flag keeps this from launching a sound server where none runs. Success here means
        // only that connecting has begun; stateChanged() hears how it ends.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) lost();
    }

    void stateChanged(pa_context* c) {
        const pa_context_state_t state = pa_context_get_state(c);
        // Gaining or losing the server can change the answer, so both count; the steps in between
        // do not.
        if (state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state)) ++changes;
        if (state == PA_CONTEXT_READY) {
            saidLost = false;
            pa_context_set_subscribe_callback(
                c,
                [](pa_context*, pa_subscription_event_type_t, uint32_t, void* data) {
                    auto* watch = static_cast<Watch*>(data);
                    ++watch->changes;
                    watch->refresh();
                },
                this);
            const auto mask = pa_subscription_mask_t(PA_SUBSCRIPTION_MASK_SOURCE_OUTPUT | PA_SUBSCRIPTION_MASK_SOURCE |
                                                     PA_SUBSCRIPTION_MASK_SERVER);
            // Subscribing comes before the first refresh, so a change made while the lists are
            // being read still raises an event. The unref gives up our handle and does not cancel
            // the request.
            if (pa_operation* op = pa_context_subscribe(c, mask, nullptr, nullptr)) pa_operation_unref(op);
            refresh();
        } else if (!PA_CONTEXT_IS_GOOD(state)) {
            lost();
        }
    }

    // No server, or it went away: nothing records; the old connection is let go from the timer, not
    // from inside its own callback.
    void lost() {
        answer = false;
        // A lost connection does not deliver the end of its stream list, so finish() would not
        // clear these. Left true, refreshing would make refresh() after a reconnect just set
        // `again` and return.
        refreshing = again = false;
        if (!saidLost) slog(QStringLiteral("call watch: no sound server, the microphone counts as free"));
        saidLost = true;
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_set_subscribe_callback(context, nullptr, nullptr);
        }
        lookAgainLater();
    }

    void lookAgainLater() {
        // One timer at a time: a second failure before it fires adds no further attempt.
        if (retry) return;
        struct timeval when;
        pa_timeval_add(pa_gettimeofday(&when), kLookAgainUsec);
        retry = api()->time_new(
            api(), &when,
            [](pa_mainloop_api* a, pa_time_event* e, const struct timeval*, void* data) {
                auto* watch = static_cast<Watch*>(data);
                // The event is freed and `retry` cleared before connect(), because a connect()
                // that fails at once must be able to arm a new timer.
                a->time_free(e);
                watch->retry = nullptr;
                watch->dropContext();
                watch->connect();
            },
            this);
    }

    void dropContext() {
        if (!context) return;
        // Callbacks go first: disconnecting changes the context's state, and stateChanged() would
        // take that for a lost server and arm the timer again.
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
        context = nullptr;
    }

    // The default input, every input and every recording stream, asked in one go: the server answers
    // in order, so the end of the stream list comes last.
    void refresh() {
        if (!context || pa_context_get_state(context) != PA_CONTEXT_READY) return;
        if (refreshing) {
            // Events during a refresh collapse into one more pass: three of them still cause a
            // single rerun from finish(). Starting over here would clear the lists while replies
            // are still filling them.
            again = true;
            return;
        }
        refreshing = true;
        defaultSource.clear();
        sources.clear();
        outputs.clear();
        pa_operation* server = pa_context_get_server_info(
            context,
            [](pa_context*, const pa_server_info* info, void* data) {
                // The server's strings are valid only during the callback, hence the copy into a
                // QString.
                if (info && info->default_source_name)
                    static_cast<Watch*>(data)->defaultSource = QString::fromUtf8(info->default_source_name);
            },
            this);
        pa_operation* inputs = pa_context_get_source_info_list(
            context,
            [](pa_context*, const pa_source_info* info, int eol, void* data) {
                if (eol != 0 || !info) return;
                static_cast<Watch*>(data)->sources.insert(
                    info->index, {QString::fromUtf8(info->name), info->monitor_of_sink != PA_INVALID_INDEX});
            },
            this);
        pa_operation* streams = pa_context_get_source_output_info_list(
            context,
            [](pa_context*, const pa_source_output_info* info, int eol, void* data) {
                auto* watch = static_cast<Watch*>(data);
                if (eol != 0) {
                    // A positive eol is the regular end of the list, a negative one an error;
                    // either way finish() must run, or refreshing would stay set.
                    watch->finish(eol > 0);
                    return;
                }
                if (!info) return;
                Output out;
                out.source = info->source;
                out.client = info->client != PA_INVALID_INDEX;
                out.corked = info->corked != 0;
                // A stream without this property, or with text that is no number, keeps pid 0,
                // which counts() treats as another program.
                if (const char* pid = pa_proplist_gets(info->proplist, PA_PROP_APPLICATION_PROCESS_ID))
                    out.pid = QByteArray(pid).toLongLong();
                watch->outputs.push_back(out);
            },
            this);
        for (pa_operation* op : {server, inputs, streams})
            if (op) pa_operation_unref(op);
        // Without a stream request no callback will reach finish(), so the refresh is closed here
        // and `answer` keeps its earlier value.
        if (!streams) refreshing = false;
    }

    void finish(bool complete) {
        bool busy = false;
        if (complete)
            for (const Output& out : outputs) {
                const auto source = sources.constFind(out.source);
                // A stream whose source is not in the list cannot be matched by name to the
                // default one, so it is passed over.
                if (source == sources.constEnd()) continue;
                Stream stream{source->first, source->second, out.client, out.pid, out.corked};
                if (PulseMicUse::counts(stream, defaultSource, ownPid)) busy = true;
            }
        // The flag is written once, after the whole list, so readers see the previous result
        // during a refresh and not a half-counted one. An incomplete list gives false.
        answer = busy;
        refreshing = false;
        // refreshing is already false here; otherwise this refresh() would only set `again` once
        // more.
        if (again) {
            again = false;
            refresh();
        }
    }
};

PulseMicUse::PulseMicUse() = default;

PulseMicUse::~PulseMicUse() {
    if (!watch_ || !watch_->loop) return;
    pa_threaded_mainloop_lock(watch_->loop);
    if (watch_->retry) watch_->api()->time_free(watch_->retry);
    watch_->retry = nullptr;
    watch_->dropContext();
    // The lock has to be released before the stop, which waits for the loop's thread to finish;
    // that thread may need the lock to get there. The loop is freed last, as the timer and context
    // belong to it.
    pa_threaded_mainloop_unlock(watch_->loop);
    pa_threaded_mainloop_stop(watch_->loop);
    pa_threaded_mainloop_free(watch_->loop);
}

bool PulseMicUse::watching() {
    static std::mutex starting;
    const std::lock_guard<std::mutex> hold(starting);
    // The start is tried once per object: after a failure watch_ stays set with a null loop, and
    // later calls return false without another try. A missing sound server is no such failure,
    // since the running loop keeps looking for one.
    if (!watch_) {
        watch_ = std::make_unique<Watch>();
        watch_->loop = pa_threaded_mainloop_new();
        if (!watch_->loop) {
            slog(QStringLiteral("call watch: no sound server loop, the microphone counts as free"));
            return false;
        }
        pa_threaded_mainloop_set_name(watch_->loop, "parlune-micuse");
        watch_->connect();  // the loop's thread is not running yet: no lock needed
        if (pa_threaded_mainloop_start(watch_->loop) < 0) {
            watch_->dropContext();
            pa_threaded_mainloop_free(watch_->loop);
            watch_->loop = nullptr;
            return false;
        }
    }
    return watch_->loop != nullptr;
}

// The first call usually gives false, as the answer arrives later on the loop's thread.
bool PulseMicUse::inUse() { return watching() && watch_->answer; }

quint64 PulseMicUse::changes() { return watching() ? watch_->changes.load() : 0; }
