#include "engine/json/JsonSettings.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<bool> g_DefaultsInstalled{false};
const JsonSettings kPlain{};
const JsonSettings kAnnotated{true, true};
}  // namespace

JsonSettings GetJsonSettings() {
    return kAnnotated;
}

const JsonSettings& DefaultJsonSettings() {
    return g_DefaultsInstalled.load(std::memory_order_acquire) ? kAnnotated : kPlain;
}

void InstallDefaultJsonSettings() {
    g_DefaultsInstalled.store(true, std::memory_order_release);
}

void ResetDefaultJsonSettings() {
    g_DefaultsInstalled.store(false, std::memory_order_release);
}

}  // namespace engine
