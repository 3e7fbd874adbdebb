#pragma once
// What the C++ libraries the game is built with do not all have yet. The browser build's libc++
// has coroutines only as <experimental/coroutine> and no std::from_chars for floating point;
// code that needs either goes through here, and gets the standard one wherever it exists.

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>
#include <system_error>

#if __has_include(<coroutine>)
#include <coroutine>
namespace host::coro {
using std::coroutine_handle;
using std::suspend_always;
} // namespace host::coro
#else
#include <experimental/coroutine>
namespace host::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
} // namespace host::coro
#endif

namespace host {

namespace detail {
/// std::from_chars of floating point through strtold, for a library without it: the same rules
/// (no leading space or '+', no hexadecimal; out-of-range values leave `value` untouched).
template <class T>
std::from_chars_result fromCharsByStrtod(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    if (p == last ||
        !(std::isdigit(static_cast<unsigned char>(*p)) || *p == '.' || *p == 'i' || *p == 'I' ||
          *p == 'n' || *p == 'N'))
        return {first, std::errc::invalid_argument};
    // "0x10" is a zero followed by other text to std::from_chars, not hexadecimal.
    bool hex = last - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    std::string copy(first, hex ? p + 1 : last); // strtold needs the terminating zero
    char* end = nullptr;
    errno = 0;
    long double parsed = std::strtold(copy.c_str(), &end);
    if (end == copy.c_str()) return {first, std::errc::invalid_argument};
    const char* stop = first + (end - copy.c_str());
    T narrowed = static_cast<T>(parsed);
    if (errno == ERANGE || (std::isinf(narrowed) && !std::isinf(parsed)))
        return {stop, std::errc::result_out_of_range};
    value = narrowed;
    return {stop, std::errc()};
}
} // namespace detail

/// std::from_chars for integers and floating point alike (decimal, the general format), the
/// library's own wherever it has one.
template <class T> std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    if constexpr (requires(T & v) { std::from_chars(first, last, v); })
        return std::from_chars(first, last, value);
    else
        return detail::fromCharsByStrtod(first, last, value);
}

} // namespace host
