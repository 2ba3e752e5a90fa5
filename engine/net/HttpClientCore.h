#pragma once
// Inside the HTTP client: what its shared part (HttpClient.cpp) and the platform's own
// (HttpClient.desktop.cpp, HttpClient.web.cpp, where `ClientCore` is defined) ask of each other.
#include <cstdint>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/net/HttpClient.h"

namespace engine::net::detail {

// Provided by the platform's file.
// Abandons the transfer `id`: nothing of it is delivered. Does nothing for one already gone.
void RemoveTransfer(ClientCore& core, std::uint64_t id);
// Abandons every transfer, and any answer not yet delivered.
void RemoveAllTransfers(ClientCore& core);
// Moves transfers on and completes the finished ones (once a frame).
void PollTransfers(ClientCore& core);

// Provided by HttpClient.cpp: puts the core's poll into the current engine's frame, unless
// `hook` already sits in a live engine.
void AttachPollHook(EngineHook& hook, std::weak_ptr<ClientCore> core);

}  // namespace engine::net::detail
