#pragma once
// Standard-library pieces that some of the C++ libraries we build with do not have yet (the
// WebAssembly build's libc++ has the coroutine types only under std::experimental, and neither
// std::bit_cast nor std::make_unique_for_overwrite). Where the library has them, these names
// are the standard ones.
//
//   CoroutineHandle<P>, SuspendAlways   std::coroutine_handle, std::suspend_always
//   BitCast<To>(from)                   std::bit_cast
//   MakeUniqueForOverwrite<T[]>(n)      std::make_unique_for_overwrite (default-initialised)
//
// SB_ADDRESS_SANITIZER is 1 in a build with AddressSanitizer, whichever compiler made it (GCC
// says so with __SANITIZE_ADDRESS__, clang through __has_feature).

#include <cstddef>
#include <memory>
#include <type_traits>
#include <version>

#if __has_include(<coroutine>)
#include <coroutine>
#else
#include <experimental/coroutine>
#endif
#if defined(__cpp_lib_bit_cast)
#include <bit>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define SB_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SB_ADDRESS_SANITIZER 1
#endif
#endif

namespace eng {

#if __has_include(<coroutine>)
template <class P = void>
using CoroutineHandle = std::coroutine_handle<P>;
using SuspendAlways = std::suspend_always;
#else
template <class P = void>
using CoroutineHandle = std::experimental::coroutine_handle<P>;
using SuspendAlways = std::experimental::suspend_always;
#endif

template <class To, class From>
constexpr To BitCast(const From& from) noexcept {
  static_assert(sizeof(To) == sizeof(From));
  static_assert(std::is_trivially_copyable_v<To> && std::is_trivially_copyable_v<From>);
#if defined(__cpp_lib_bit_cast)
  return std::bit_cast<To>(from);
#else
  return __builtin_bit_cast(To, from);  // what the standard libraries' bit_cast is made of
#endif
}

template <class T>
std::unique_ptr<T> MakeUniqueForOverwrite(size_t n) {
  static_assert(std::is_unbounded_array_v<T>);
#if defined(__cpp_lib_smart_ptr_for_overwrite)
  return std::make_unique_for_overwrite<T>(n);
#else
  return std::unique_ptr<T>(new std::remove_extent_t<T>[n]);
#endif
}

}  // namespace eng
