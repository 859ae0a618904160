/*
 * Decides which speech service the process uses: the one given to install(), or else the system
 * service, built on first use from PocketSphinx and the Whisper server.
 */
#include <mutex>

#include "platform/SpeechRecognizer.h"
#include "linux/speech/PocketSphinxService.h"
#include "linux/speech/SystemSpeech.h"
#include "linux/speech/WhisperServer.h"

namespace {
std::mutex installed_mutex;
std::shared_ptr<SpeechService> installed;
}  // namespace

SpeechService& SpeechService::system() {
    // Both live until exit, like the model and the server they hold.
    static PocketSphinxService* pocketSphinx = new PocketSphinxService();
    static SystemSpeech* service = [] {
        auto* system = new SystemSpeech(*pocketSphinx, WhisperServer::shared());
        pocketSphinx->keepDecoderWhile([system] { return system->engine() == SystemSpeech::Engine::pocketSphinx; });
        return system;
    }();
    return *service;
}

SpeechService& SpeechService::shared() {
    std::lock_guard<std::mutex> hold(installed_mutex);
    return installed ? *installed : system();
}

// Null brings the system service back. References handed out by shared() own nothing, so a
// replaced service must outlive its users by other means.
void SpeechService::install(std::shared_ptr<SpeechService> service) {
    std::lock_guard<std::mutex> hold(installed_mutex);
    installed = std::move(service);
}
