# Configure results of fmtlib 9.1.0+ds1-2 for wasm, emscripten 3.1.6~dfsg-5
set(HAS_NULLPTR_WARNING "1" CACHE INTERNAL "")
set(has_std_0x_flag "1" CACHE INTERNAL "")
set(has_std_11_flag "1" CACHE INTERNAL "")
