#pragma once
// Inside the HTTP client: what its shared part (HttpClient.cpp) asks of the platform's own
// (HttpClient.desktop.cpp, HttpClient.web.cpp), which defines `ClientCore`.
#include <cstdint>

#include "engine/net/HttpClient.h"

namespace engine::net::detail {

// Abandons the transfer `id`: nothing of it is delivered. Does nothing for one already gone.
void RemoveTransfer(ClientCore& core, std::uint64_t id);

}  // namespace engine::net::detail
