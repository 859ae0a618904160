#include "support/StandInServer.h"

#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <QDir>
#include <QTemporaryFile>
#include <chrono>

namespace {

// A fresh key and a self-signed certificate for 127.0.0.1, valid for a day; the server takes its own
// references, and `pem` gets the certificate for the clients.
std::unique_ptr<httplib::Server> tlsServer(QTemporaryFile& pem) {
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* certificate = X509_new();
    X509_set_version(certificate, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate), -3600);
    X509_gmtime_adj(X509_getm_notAfter(certificate), 24 * 3600);
    X509_set_pubkey(certificate, key);
    X509_NAME* name = X509_get_subject_name(certificate);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                               0);
    X509_set_issuer_name(certificate, name);
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
    if (X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "IP:127.0.0.1")) {
        X509_add_ext(certificate, names, -1);
        X509_EXTENSION_free(names);
    }
    X509_sign(certificate, key, EVP_sha256());

    BIO* text = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(text, certificate);
    char* data = nullptr;
    const long size = BIO_get_mem_data(text, &data);
    if (pem.open()) {
        pem.write(data, size);
        pem.close();
    }
    BIO_free(text);
    auto server = std::make_unique<httplib::SSLServer>(certificate, key);
    X509_free(certificate);
    EVP_PKEY_free(key);
    return server;
}

}  // namespace

StandInServer::Answer StandInServer::Answer::redirect(const QString& to) {
    Answer answer{302, {}, "text/plain", false};
    answer.location = to.toUtf8();
    return answer;
}

StandInServer::Answer StandInServer::Answer::json(const nlohmann::json& body, int status) {
    return Answer{status, QByteArray::fromStdString(body.dump()), "application/json", false};
}

StandInServer::Answer StandInServer::Answer::text(const QByteArray& body, int status) {
    return Answer{status, body, "text/plain", false};
}

StandInServer::Answer StandInServer::Answer::never() { return Answer{200, {}, "application/json", true}; }

StandInServer::Answer StandInServer::Answer::stalled(const QByteArray& body, qint64 promised) {
    return Answer{200, body, "application/octet-stream", false, promised, true};
}

StandInServer::Answer StandInServer::Answer::flooding(qint64 bytes) {
    Answer answer{200, {}, "application/octet-stream", false};
    answer.flood = bytes;
    return answer;
}

nlohmann::json StandInServer::Recorded::json() const {
    nlohmann::json value = nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
    return value.is_discarded() ? nlohmann::json() : value;
}

StandInServer::StandInServer(int port, Scheme scheme) {
    if (scheme == Scheme::https) {
        certificate_ = std::make_unique<QTemporaryFile>(QDir::temp().filePath(QStringLiteral("standin-XXXXXX.pem")));
        server_ = tlsServer(*certificate_);
    } else {
        server_ = std::make_unique<httplib::Server>();
    }
    server_->set_keep_alive_max_count(1);  // one request a connection, so stopping never waits on an idle one
    auto handle = [this](const httplib::Request& in, httplib::Response& out) {
        Recorded request;
        request.method = QByteArray::fromStdString(in.method);
        request.path = QString::fromStdString(in.path);
        for (const auto& [name, value] : in.headers)
            request.headers.insert(QString::fromStdString(name).toLower(), QString::fromStdString(value));
        request.body = QByteArray::fromStdString(in.body);
        if (onRequest) onRequest(request);
        const Answer answer = next(request);
        if (answer.hang) {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_; });
            out.status = 503;
            return;
        }
        out.status = answer.status;
        if (!answer.location.isEmpty()) out.set_header("Location", answer.location.toStdString());
        if (answer.stall) {
            const std::string head = answer.body.toStdString();
            out.set_content_provider(size_t(answer.promised), answer.contentType.toStdString(),
                                     [this, head](size_t offset, size_t, httplib::DataSink& sink) {
                                         if (offset < head.size())
                                             return sink.write(head.data() + offset, head.size() - offset);
                                         std::unique_lock lock(mutex_);
                                         changed_.wait(lock, [this] { return stopping_; });
                                         return false;
                                     });
            return;
        }
        if (answer.flood >= 0) {
            const qint64 total = answer.flood;
            out.set_chunked_content_provider(
                answer.contentType.toStdString(), [total](size_t offset, httplib::DataSink& sink) {
                    static const std::string piece(64 * 1024, 'f');
                    if (qint64(offset) >= total) {
                        sink.done();
                        return true;
                    }
                    const size_t n = size_t(std::min<qint64>(qint64(piece.size()), total - qint64(offset)));
                    return sink.write(piece.data(), n);
                });
            return;
        }
        out.set_content(answer.body.toStdString(), answer.contentType.toStdString());
    };
    server_->Get(".*", handle);
    server_->Post(".*", handle);
    if (port == 0)
        port_ = server_->bind_to_any_port("127.0.0.1");
    else
        port_ = server_->bind_to_port("127.0.0.1", port) ? port : -1;
}

void StandInServer::start() {
    if (port_ < 0) return;  // nothing bound
    // The socket already listens (bound in the constructor), so early connections wait in its backlog.
    thread_ = std::thread([this] { server_->listen_after_bind(); });
    // Stopping before the loop runs would be missed, so wait for it.
    while (!server_->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

StandInServer::~StandInServer() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    server_->stop();
    if (thread_.joinable()) thread_.join();
}

QString StandInServer::base() const {
    return QStringLiteral("%1://127.0.0.1:%2/").arg(certificate_ ? "https" : "http").arg(port_);
}

QString StandInServer::certificateFile() const { return certificate_ ? certificate_->fileName() : QString(); }

void StandInServer::script(const QString& path, QList<Answer> answers) {
    std::lock_guard lock(mutex_);
    scripts_[path] = std::move(answers);
}

QList<StandInServer::Recorded> StandInServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

QList<StandInServer::Recorded> StandInServer::requests(const QString& path) const {
    QList<Recorded> out;
    for (const Recorded& request : requests())
        if (request.path == path) out.append(request);
    return out;
}

bool StandInServer::waitForRequests(const QString& path, int count, double seconds) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::duration<double>(seconds), [&] {
        return std::count_if(requests_.begin(), requests_.end(), [&](const Recorded& r) { return r.path == path; }) >=
               count;
    });
}

StandInServer::Answer StandInServer::next(const Recorded& request) {
    std::unique_lock lock(mutex_);
    requests_.append(request);
    changed_.notify_all();
    if (gate) {
        if (std::optional<Answer> answer = gate(request)) return *answer;
    }
    auto it = scripts_.find(request.path);
    if (it == scripts_.end() || it->isEmpty()) return Answer::text("not found", 404);
    return it->size() > 1 ? it->takeFirst() : it->first();
}
