#pragma once
// FNV-1a, 64 bits: a quick, stable hash for cache keys and change checks (not for anything an
// adversary chooses). Chain calls by passing the last result as `h`.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace host {

inline constexpr std::uint64_t kFnv1aStart = 14695981039346656037ull;

inline std::uint64_t fnv1a(const void* data, std::size_t bytes, std::uint64_t h = kFnv1aStart) {
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < bytes; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return h;
}

inline std::uint64_t fnv1a(std::string_view bytes, std::uint64_t h = kFnv1aStart) {
    return fnv1a(bytes.data(), bytes.size(), h);
}

} // namespace host
