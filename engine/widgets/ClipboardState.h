#pragma once
// What the clipboard's platform parts share with its common part (Clipboard.cpp only).
#include <mutex>
#include <string>

#include "engine/widgets/Clipboard.h"

namespace engine::clipboard {

std::mutex& Lock();
// Read and written under Lock().
Clipboard::Source& SourceSlot();
Clipboard::Relay& RelaySlot();
std::string& Kept();  // the clipboard of a run without the window's

Clipboard::Source CurrentSource();
Clipboard::Relay CurrentRelay();
// Pasted text typed into the selected text input, at its caret.
void TypeIntoSelected(const std::string& text);

}  // namespace engine::clipboard
