#include <mutex>

#include "platform/SpeechRecognizer.h"
#include "platform/speech/PocketSphinxService.h"

namespace {
std::mutex installed_mutex;
std::shared_ptr<SpeechService> installed;
}  // namespace

SpeechService& SpeechService::system() {
    static PocketSphinxService* service = new PocketSphinxService();  // lives until exit, like its model
    return *service;
}

SpeechService& SpeechService::shared() {
    std::lock_guard<std::mutex> hold(installed_mutex);
    return installed ? *installed : system();
}

void SpeechService::install(std::shared_ptr<SpeechService> service) {
    std::lock_guard<std::mutex> hold(installed_mutex);
    installed = std::move(service);
}
