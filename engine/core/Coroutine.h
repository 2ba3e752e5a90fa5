#pragma once
// The coroutine library under one name, `engine::coro`: the browser build's C++ library has it
// only as <experimental/coroutine>, which its compiler still accepts (with a deprecation notice
// we silence here, since there is no other form to move to).
#if __has_include(<coroutine>)
#include <coroutine>
namespace engine {
namespace coro = std;
}
#else
#include <experimental/coroutine>
#ifdef __clang__
#pragma clang diagnostic ignored "-Wdeprecated-experimental-coroutine"
#endif
namespace engine {
namespace coro = std::experimental;
}
#endif
