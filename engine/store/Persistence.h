#pragma once
// Where the data folder lasts between runs. On the desktop the files themselves last, and both
// calls do nothing. In the browser the folder is a copy in memory of what the browser keeps in
// its own storage (IndexedDB): LoadDataFolder brings it in before the game starts, and every
// finished change is saved back a moment later (at most one save under way, another queued).
#include <functional>
#include <string>

namespace engine::store {

// Makes the data folder ready, then calls `ready` with "" or why it could not be loaded (the
// game may start without what was kept). On the desktop `ready` runs at once.
void LoadDataFolder(std::function<void(const std::string& error)> ready);
// Files in the data folder have changed (an atomic write, a preference saved). Every change made
// within the same frame is saved together.
void FilesChanged();
// Whether everything changed so far has been saved where it lasts.
bool AllSaved();

}  // namespace engine::store
