/*
 * Keeps one connection flag and one disconnect count for the whole process, so state carries over
 * from caller to caller until Reset clears both.
 */
#include "engine/net/Multiplayer.h"

namespace engine::net {
namespace {
bool g_connected = false;
int g_disconnects = 0;
}  // namespace

void Multiplayer::Connect() {
    g_connected = true;
}

void Multiplayer::Disconnect() {
    g_connected = false;
    ++g_disconnects;
}

bool Multiplayer::Connected() {
    return g_connected;
}
int Multiplayer::DisconnectCount() {
    return g_disconnects;
}

void Multiplayer::Reset() {
    g_connected = false;
    g_disconnects = 0;
}

}  // namespace engine::net
