#pragma once
// The C++20 coroutine names the routines use. The browser build's libc++
// (LLVM 14, emscripten 3.1.6) only has them in <experimental/coroutine>;
// this is the one place that knows, so the routines are written against
// std:: as everywhere else.
#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
namespace std {
using std::experimental::coroutine_handle;
using std::experimental::coroutine_traits;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace std
#endif
