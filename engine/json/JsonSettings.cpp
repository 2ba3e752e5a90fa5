/*
 * Keeps the process-wide choice between two constant settings objects in one atomic flag, so
 * installing or resetting only flips that flag, and a reference handed out earlier keeps its
 * values.
 */
#include "engine/json/JsonSettings.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<bool> g_defaultsInstalled{false};
const JsonSettings kPlain{};
const JsonSettings kAnnotated{true, true};
}  // namespace

JsonSettings GetJsonSettings() {
    return kAnnotated;
}

const JsonSettings& DefaultJsonSettings() {
    return g_defaultsInstalled.load(std::memory_order_acquire) ? kAnnotated : kPlain;
}

void InstallDefaultJsonSettings() {
    g_defaultsInstalled.store(true, std::memory_order_release);
}

void ResetDefaultJsonSettings() {
    g_defaultsInstalled.store(false, std::memory_order_release);
}

}  // namespace engine
