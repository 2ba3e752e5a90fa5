# Configure results of libsdl2-ttf 2.20.1+dfsg-2 for wasm, emscripten 3.1.6~dfsg-5
set(LIBC_IS_GLIBC "" CACHE INTERNAL "")
