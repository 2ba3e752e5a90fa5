#pragma once
// The browser's side of the engine's platform parts: functions of engine/platform/BrowserGlue.js
// (linked with --js-library), called only by the *.web.cpp files. The C functions the glue and
// the page call back are exported next to their users (EMSCRIPTEN_KEEPALIVE).
extern "C" {

// Data folder: mounts the browser's storage on `folder` and reads it in; answers through
// vantor_store_loaded. Changes are saved a moment after vantor_store_changed, coalesced.
void vantor_store_load(const char* folder);
void vantor_store_changed();
int vantor_store_saved();

// URL opener: a new tab without a way back to the game's page; 0 when the browser refused.
int vantor_open_url(const char* url);

// Clipboard: best effort, the browser may refuse without a word.
void vantor_clipboard_write(const char* text);

// Sound: resumes the page's sound on the player's first click, touch or key.
void vantor_audio_resume_on_gesture();

// Movies: a muted <video> element per movie, reported through vantor_video_state.
int vantor_video_open(const char* file, int loop);
void vantor_video_close(int video);
void vantor_video_set_loop(int video, int loop);
void vantor_video_play(int video);
// 1 with the size when a new picture is ready to be copied.
int vantor_video_frame(int video, int* width, int* height);
void vantor_video_copy(int video, void* into, int bytes);
}
