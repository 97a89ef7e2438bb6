#pragma once

// Whether this build runs under AddressSanitizer or ThreadSanitizer, where a
// run is many times slower: a test of many lines takes fewer there.
namespace test_build {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
inline constexpr bool kSanitized =
    __has_feature(address_sanitizer) || __has_feature(thread_sanitizer);
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace test_build
