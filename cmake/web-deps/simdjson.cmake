# Configure results of simdjson 3.0.1-1 for wasm, emscripten 3.1.6~dfsg-5
set(HAVE_POSIX_FORK "1" CACHE INTERNAL "")
set(HAVE_POSIX_WAIT "1" CACHE INTERNAL "")
