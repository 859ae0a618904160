#include "core/Http.h"

#include <curl/curl.h>

#include <mutex>

#include "core/Clock.h"

namespace Http {

namespace {

void initialiseOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Sink {
    QByteArray body;
    qint64 maxBytes = 0;
    bool overflow = false;
    const Request* request = nullptr;
    bool refused = false;  // the caller's writer gave false
    qint64 written = 0;    // handed to the caller's writer
};

size_t collect(char* data, size_t size, size_t count, void* user) {
    auto* sink = static_cast<Sink*>(user);
    const size_t n = size * count;
    if (sink->request->write) {
        const qint64 bound = sink->request->maxDownload;
        if (bound > 0 && sink->written + qint64(n) > bound) {
            sink->overflow = true;
            return 0;
        }
        sink->written += qint64(n);
        if (sink->request->write(data, qint64(n))) return n;
        sink->refused = true;
        return 0;
    }
    if (sink->body.size() + qint64(n) > sink->maxBytes) {
        sink->overflow = true;
        return 0;  // ends the transfer
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

int reportProgress(void* user, curl_off_t expected, curl_off_t received, curl_off_t, curl_off_t) {
    static_cast<const Request*>(user)->progress(qint64(received), qint64(expected));
    return 0;
}

curl_socket_t openSocket(void* user, curlsocktype purpose, curl_sockaddr*) {
    if (purpose != CURLSOCKTYPE_IPCXN) return CURL_SOCKET_BAD;
    const int fd = static_cast<const Request*>(user)->openSocket();
    return fd >= 0 ? fd : CURL_SOCKET_BAD;
}

// How often the wait looks at the clock and the stop request.
constexpr int pollMs = 20;

std::mutex trustLock;
QByteArray extraTrust;  // a PEM file of certificates the tests' TLS hosts use

QByteArray trusted() {
    std::lock_guard guard(trustLock);
    return extraTrust;
}

Fault faultOf(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_COULDNT_CONNECT:
            return Fault::unreachable;
        case CURLE_OPERATION_TIMEDOUT:
            return Fault::timedOut;
        case CURLE_RECV_ERROR:
        case CURLE_SEND_ERROR:
        case CURLE_PARTIAL_FILE:
        case CURLE_GOT_NOTHING:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return Fault::broken;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_ISSUER_ERROR:
            return Fault::insecure;
        default:
            return Fault::other;
    }
}

}  // namespace

Reply send(const Request& request) {
    initialiseOnce();
    Reply reply;
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        reply.error = QStringLiteral("could not set up the request");
        return reply;
    }

    const QByteArray url = request.url.toUtf8();
    const QByteArray extraCertificates = trusted();
    Sink sink;
    sink.maxBytes = request.maxBytes;
    sink.request = &request;
    curl_slist* headers = nullptr;
    for (const auto& [name, value] : request.headers)
        headers = curl_slist_append(headers, (name + ": " + value).constData());
    // Blank "Expect" keeps curl from waiting for a 100-continue on larger bodies.
    headers = curl_slist_append(headers, "Expect:");

    curl_easy_setopt(easy, CURLOPT_URL, url.constData());
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "127.0.0.1,localhost,::1");  // loopback never goes through a proxy
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!extraCertificates.isEmpty()) curl_easy_setopt(easy, CURLOPT_CAINFO, extraCertificates.constData());
    if (request.openSocket) {
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, openSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, &request);
    }
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &sink);
    // A backstop in real time; the time-out that counts is measured on the shared clock below.
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, long(request.timeout * 1000.0) + 1000L);
    if (request.followRedirects) {
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
        const bool secure = request.url.startsWith(QLatin1String("https:"), Qt::CaseInsensitive);
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, secure ? "https" : "http,https");
    }
    // An announced length over the bound is refused before any of the body comes.
    if (request.write && request.maxDownload > 0)
        curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxDownload));
    if (request.stallTimeout > 0) {
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, long(request.stallTimeout));
    }
    if (request.progress) {
        curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, reportProgress);
        curl_easy_setopt(easy, CURLOPT_XFERINFODATA, &request);
        curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    }
    if (request.method == "GET") {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.constData());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
    }

    curl_multi_add_handle(multi, easy);
    Clock& clock = Clock::shared();
    const double deadline = clock.monotonic() + request.timeout;
    bool timedOut = false, stopped = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) break;
        if (running == 0) break;
        if (request.stop.stop_requested()) {
            stopped = true;
            break;
        }
        if (clock.monotonic() >= deadline) {
            timedOut = true;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, pollMs, nullptr);
    }

    CURLcode result = CURLE_OK;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi, &left)) {
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy) result = message->data.result;
    }
    if (timedOut) {
        reply.error = QStringLiteral("timed out");
        reply.fault = Fault::timedOut;
    } else if (stopped) {
        reply.error = QStringLiteral("stopped");
        reply.fault = Fault::stopped;
    } else if (sink.refused) {
        reply.error = QStringLiteral("could not write the reply");
        reply.fault = Fault::refused;
    } else if (sink.overflow || result == CURLE_FILESIZE_EXCEEDED) {
        reply.error = QStringLiteral("reply too long");
        reply.fault = Fault::tooLong;
    } else if (result == CURLE_UNSUPPORTED_PROTOCOL && request.followRedirects) {
        reply.error = QStringLiteral("redirected away from https");
        reply.fault = Fault::insecure;
    } else if (result != CURLE_OK) {
        reply.error = QString::fromUtf8(curl_easy_strerror(result));
        reply.fault = faultOf(result);
    } else {
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        if (status == 0) {
            reply.error = QStringLiteral("no response");
            reply.fault = Fault::broken;
        } else {
            reply.delivered = true;
            reply.status = status;
            reply.body = std::move(sink.body);
        }
    }
    curl_multi_remove_handle(multi, easy);
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(headers);
    return reply;
}

void alsoTrustForTests(const QString& pemFile) {
    std::lock_guard guard(trustLock);
    extraTrust = pemFile.toLocal8Bit();
}

}  // namespace Http
