#include "bignum/MyNumber.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>

#include "platform/compat.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Long products and quotients by a short operand take 32 digits a step in 256-bit lanes where
// the processor has them (asked once per call); the 16-digit steps stay for the rest.
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define SB_BIGNUM_WIDE 1
#endif

// The arithmetic works on the digit text directly where it can: sums and differences eight
// digits per machine word (each byte one digit, carries rippling from byte to byte), products
// and quotients by a short operand eight or sixteen digits at a time (for values of up to 80
// digits on the stack, written back once; longer ones in place in Value), a factor that is a
// power of ten as a shift, quotients with few digits from the leading digits alone (also the
// ratio of MultipleDevide, without writing out the product). Long operands are taken to base
// 10^9 limbs (kept on the stack while they fit), then written back as text.

static_assert(std::endian::native == std::endian::little, "the word-wide digit code needs it");

namespace {

__extension__ typedef unsigned __int128 U128;

constexpr uint64_t kBase = 1000000000;  // one limb: nine decimal digits
constexpr size_t kLimbDigits = 9;
constexpr uint64_t kZeros = 0x3030303030303030ULL;  // eight ASCII "0"
constexpr uint64_t kLowBits = 0x0101010101010101ULL;

constexpr std::array<uint64_t, 20> MakePow10() {
  std::array<uint64_t, 20> p{};
  p[0] = 1;
  for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}
constexpr std::array<uint64_t, 20> kPow10 = MakePow10();

// ---- Division by the powers of ten the chunks use ----

// Spelled out as multiplications by reciprocals: in the larger functions the compiler may
// otherwise take a block for cold and emit a hardware division there, many times slower.

// x / 10^4 for x < 2^32.
inline uint64_t DivBy1e4(uint64_t x) {
  return (x * 3518437209ULL) >> 45;
}

// x / 10^8 for any x.
inline uint64_t DivBy1e8(uint64_t x) {
#if defined(__SIZEOF_INT128__) && UINTPTR_MAX > 0xFFFFFFFFu
  return static_cast<uint64_t>((static_cast<U128>(x) * 12379400392853802749ULL) >> 90);
#else
  return x / 100000000;
#endif
}

// ---- Digit text <-> integers ----

uint64_t Load8(const char* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

void Store8(char* p, uint64_t v) {
  std::memcpy(p, &v, 8);
}

// The first k (1..8) characters at p in the low bytes of a word (the first in the lowest), the
// bytes above them zero, read without going past p + k. A text just copied is written in
// blocks that end at its end (std::string's copy), and a load that reaches into two such
// stores waits until both are done; the digits before the whole blocks are read by themselves
// (two overlapping loads give the same bytes where they overlap).
inline uint64_t LoadHead(const char* p, size_t k) {
  if (k >= 8) return Load8(p);
  if (k >= 4) {
    uint32_t a;
    uint32_t b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + k - 4, 4);
    return uint64_t{a} | (uint64_t{b} << (8 * (k - 4)));
  }
  if (k >= 2) {
    uint16_t a;
    uint16_t b;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + k - 2, 2);
    return uint64_t{a} | (uint64_t{b} << (8 * (k - 2)));
  }
  return static_cast<unsigned char>(p[0]);
}

// Eight digit characters in one word (the first in the lowest byte) to their value.
inline uint32_t Parse8Word(uint64_t w) {
  uint64_t v = w - kZeros;
  v = (v * 10 + (v >> 8)) & 0x00FF00FF00FF00FFULL;
  v = (v * 100 + (v >> 16)) & 0x0000FFFF0000FFFFULL;
  v = (v * 10000 + (v >> 32)) & 0xFFFFFFFFULL;
  return static_cast<uint32_t>(v);
}

inline uint32_t Parse8(const char* p) {
  return Parse8Word(Load8(p));
}

// The n (1..7) digits at p, read without going past them (see LoadHead): "0"s take the place
// of the bytes after them.
inline uint32_t ParseHead(const char* p, size_t n) {
  return Parse8Word((LoadHead(p, n) << (8 * (8 - n))) | (kZeros >> (8 * n)));
}

// The n (1..7) digits at p, with eight bytes readable up to p + n: "0"s take the place of the
// bytes before them.
inline uint32_t ParseTrailing(const char* p, size_t n) {
  const uint64_t before = (uint64_t{1} << (8 * (8 - n))) - 1;  // the bytes to replace
  return Parse8Word((Load8(p + n - 8) & ~before) | (kZeros & before));
}

// n < 8 digit characters to their value.
inline uint64_t ParseShort(const char* p, size_t n) {
  uint64_t v = 0;
  for (size_t k = 0; k < n; ++k) v = v * 10 + static_cast<uint64_t>(p[k] - '0');
  return v;
}

// Up to nine digit characters to their value.
inline uint64_t Parse9(const char* p) {
  return static_cast<uint64_t>(p[0] - '0') * 100000000 + Parse8(p + 1);
}

inline uint64_t ParseChunk(const char* p, size_t n) {
  if (n == kLimbDigits) return Parse9(p);
  if (n == 8) return Parse8(p);
  return ParseShort(p, n);
}

// x < 10^8 as eight digit characters in one word (first digit in the lowest byte).
inline uint64_t Digits8(uint64_t x) {
  const uint64_t hi = DivBy1e4(x);
  uint64_t v = hi | ((x - hi * 10000) << 32);                // two groups of four
  uint64_t q = ((v * 10486) >> 20) & 0x0000007F0000007FULL;  // each group / 100
  v = q | ((v - q * 100) << 16);                             // four pairs
  q = ((v * 103) >> 10) & 0x000F000F000F000FULL;             // each pair / 10
  v = q | ((v - q * 10) << 8);                               // eight digits
  return v + kZeros;
}

// x < 10^9 as exactly nine digits.
inline void Write9(char* p, uint64_t x) {
  uint64_t top = DivBy1e8(x);
  p[0] = static_cast<char>('0' + top);
  Store8(p + 1, Digits8(x - top * 100000000));
}

// x as exactly n digits (n <= 9, x < 10^n).
void WriteChunk(char* p, uint64_t x, size_t n) {
  if (n == kLimbDigits) {
    Write9(p, x);
    return;
  }
  uint64_t digits = Digits8(x) >> (8 * (8 - n));  // the last n of eight digits
  for (size_t k = 0; k < n; ++k, digits >>= 8) p[k] = static_cast<char>(digits & 0xFF);
}

#if defined(__SSE2__)
// x times the same constant in every 16-bit lane, as one multiplication: left to itself the
// compiler spells a product by 10 or 100 as shifts and additions, three to five instructions.
inline __m128i MulLanes(__m128i x, short constant) {
  __m128i c = _mm_set1_epi16(constant);
  __asm__("" : "+x"(c));
  return _mm_mullo_epi16(x, c);
}

// Sixteen digit characters to two values: the first eight digits and the last eight.
inline void Parse16(const char* p, uint64_t& first, uint64_t& last) {
  __m128i t =
      _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi8('0'));
  __m128i pairs =
      _mm_add_epi16(MulLanes(_mm_and_si128(t, _mm_set1_epi16(0xFF)), 10), _mm_srli_epi16(t, 8));
  __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // pair x 100 + pair
  __m128i eights =
      _mm_add_epi64(_mm_mul_epu32(fours, _mm_set1_epi32(10000)), _mm_srli_epi64(fours, 32));
  first = static_cast<uint64_t>(_mm_cvtsi128_si64(eights));
  last = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(eights, eights)));
}

// Two values below 10^8 as sixteen digit characters, split in the vector lanes: each value into
// two groups of four digits (32-bit lanes), each group into two pairs (16-bit lanes), each pair
// into two digits (bytes), every split a multiplication by a reciprocal.
inline void Store16(char* p, uint64_t first, uint64_t last) {
  const __m128i x = _mm_set_epi64x(static_cast<long long>(last), static_cast<long long>(first));
  const __m128i hi = _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(-776530087)), 45);  // / 10^4
  const __m128i lo = _mm_sub_epi32(x, _mm_mul_epu32(hi, _mm_set1_epi32(10000)));
  const __m128i groups = _mm_or_si128(hi, _mm_slli_epi64(lo, 32));
  const __m128i tens = _mm_srli_epi16(_mm_mulhi_epu16(groups, _mm_set1_epi16(5243)), 3);  // / 100
  const __m128i pairs =
      _mm_or_si128(tens, _mm_slli_epi32(_mm_sub_epi16(groups, MulLanes(tens, 100)), 16));
  const __m128i high = _mm_mulhi_epu16(pairs, _mm_set1_epi16(6554));  // / 10
  const __m128i digits =
      _mm_or_si128(high, _mm_slli_epi16(_mm_sub_epi16(pairs, MulLanes(high, 10)), 8));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_add_epi8(digits, _mm_set1_epi8('0')));
}
#endif

#if defined(SB_BIGNUM_WIDE)
#define SB_WIDE [[gnu::target("avx2")]]

bool HasWideLanes() {
#if defined(SB_BIGNUM_NARROW_ONLY)
  return false;  // a test build: the 16-digit steps on a processor that has the wide lanes
#else
  return __builtin_cpu_supports("avx2");
#endif
}

// MulLanes for 256 bits.
SB_WIDE inline __m256i MulLanes(__m256i x, short constant) {
  __m256i c = _mm256_set1_epi16(constant);
  __asm__("" : "+x"(c));
  return _mm256_mullo_epi16(x, c);
}

// Thirty-two digit characters to four values below 10^8 in the 64-bit lanes, the first eight
// digits in the lowest (Parse16 on each half).
SB_WIDE inline __m256i Parse32(const char* p) {
  const __m256i t = _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)),
                                    _mm256_set1_epi8('0'));
  const __m256i pairs = _mm256_add_epi16(MulLanes(_mm256_and_si256(t, _mm256_set1_epi16(0xFF)), 10),
                                         _mm256_srli_epi16(t, 8));
  const __m256i fours = _mm256_madd_epi16(pairs, _mm256_set1_epi32(0x00010064));
  return _mm256_add_epi64(_mm256_mul_epu32(fours, _mm256_set1_epi32(10000)),
                          _mm256_srli_epi64(fours, 32));
}

// Four values below 10^8 in the 64-bit lanes as 32 digit characters (Store16 on each half).
SB_WIDE inline void Store32(char* p, __m256i x) {
  const __m256i hi = _mm256_srli_epi64(_mm256_mul_epu32(x, _mm256_set1_epi32(-776530087)), 45);
  const __m256i lo = _mm256_sub_epi32(x, _mm256_mul_epu32(hi, _mm256_set1_epi32(10000)));
  const __m256i groups = _mm256_or_si256(hi, _mm256_slli_epi64(lo, 32));
  const __m256i tens = _mm256_srli_epi16(_mm256_mulhi_epu16(groups, _mm256_set1_epi16(5243)), 3);
  const __m256i pairs =
      _mm256_or_si256(tens, _mm256_slli_epi32(_mm256_sub_epi16(groups, MulLanes(tens, 100)), 16));
  const __m256i high = _mm256_mulhi_epu16(pairs, _mm256_set1_epi16(6554));
  const __m256i digits =
      _mm256_or_si256(high, _mm256_slli_epi16(_mm256_sub_epi16(pairs, MulLanes(high, 10)), 8));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p),
                      _mm256_add_epi8(digits, _mm256_set1_epi8('0')));
}

constexpr uint64_t kWideFactor = 2748;  // chunk x factor stays below 2^38

// A step of 32 digits (four chunks, the first in the lowest lane) times m (m <= kWideFactor):
// the chunks' products are split into a high part (below m) and a low one (below 10^8) each on
// its own, and each chunk gets its low part plus the high part of the chunk after it (`next`
// holds the high parts of the step after, its lowest lane the one wanted here). That sum
// reaches 10^8 so seldom (the low part within m of it) that it is mended one step at a time
// when it does; a carry out of the step's first chunk is left in `pending` for the step before.
SB_WIDE inline __m256i ProductStep(__m256i chunks, uint64_t m, __m256i& next, uint64_t& pending) {
  const __m256i product = _mm256_mul_epu32(chunks, _mm256_set1_epi64x(static_cast<long long>(m)));
  // x / 10^8 = (x / 2^8) x 720575941 / 2^48 for x < 2^38 (exact for every x / 2^8 < 2^30).
  const __m256i high = _mm256_srli_epi64(
      _mm256_mul_epu32(_mm256_srli_epi64(product, 8), _mm256_set1_epi64x(720575941)), 48);
  const __m256i low =
      _mm256_sub_epi64(product, _mm256_mul_epu32(high, _mm256_set1_epi64x(100000000)));
  // Lanes 0..2 take the high part of the lane above, lane 3 the lowest of the step after.
  const __m256i shifted = _mm256_blend_epi32(_mm256_permute4x64_epi64(high, 0x39),
                                             _mm256_permute4x64_epi64(next, 0x00), 0xC0);
  __m256i sum = _mm256_add_epi64(low, shifted);
  next = high;
  const __m256i most = _mm256_set1_epi32(99999999);
  if (__builtin_expect((_mm256_movemask_epi8(_mm256_cmpgt_epi32(sum, most)) | pending) != 0, 0)) {
    alignas(32) uint64_t lanes[4];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes), sum);
    lanes[3] += pending;
    pending = 0;
    for (size_t l = 4; l-- > 0;) {
      if (lanes[l] >= 100000000) {
        lanes[l] -= 100000000;
        if (l > 0) {
          ++lanes[l - 1];
        } else {
          pending = 1;
        }
      }
    }
    sum = _mm256_load_si256(reinterpret_cast<const __m256i*>(lanes));
  }
  return sum;
}

// The carry that ProductStep leaves for the digits before the last step.
SB_WIDE inline uint64_t CarryBefore(__m256i next, uint64_t pending) {
  return static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(next))) + pending;
}

// The digits before `end` times m (m <= kWideFactor), 32 a step from the end while 32 remain,
// each product chunk written `extra` places to the right of the chunk it came from; `end` is
// moved past them and the carry into the digits before is returned.
SB_WIDE [[gnu::noinline]] uint64_t MultiplyWide(char* p, size_t& endAt, size_t extra, uint64_t m) {
  size_t end = endAt;  // (a local: stores to the text could otherwise change it)
  __m256i next = _mm256_setzero_si256();
  uint64_t pending = 0;
  // A run of steps is worked out first and written after: each half is short enough for the
  // processor to overlap many steps (written at once, a step's long chain of operations from
  // its load to its store keeps few steps in flight).
  constexpr size_t kRun = 16;
  __m256i sums[kRun];
  while (end >= 32) {
    const size_t steps = std::min(end / 32, kRun);
    for (size_t k = 0; k < steps; ++k)
      sums[k] = ProductStep(Parse32(p + end - 32 * (k + 1)), m, next, pending);
    for (size_t k = 0; k < steps; ++k) Store32(p + end - 32 * (k + 1) + extra, sums[k]);
    end -= 32 * steps;
  }
  endAt = end;
  return CarryBefore(next, pending);
}

// The digits from `pos` divided by d (d <= 922) with the remainder r so far, 32 a step while
// 32 remain, each quotient chunk in the place of its dividend chunk; `pos` is moved past them
// and the remainder returned. Each half of a step is one number below 10^16 (as in the steps of
// DivideSmallInPlace).
SB_WIDE [[gnu::noinline]] uint64_t DivideWide(char* p, size_t& posAt, size_t n, uint64_t d,
                                              uint64_t r) {
  size_t pos = posAt;
  const uint64_t inverse = UINT64_MAX / d;
  const __m256i base = _mm256_set1_epi64x(100000000);
  for (; pos + 32 <= n; pos += 32) {
    const __m256i chunks = Parse32(p + pos);
    // Lanes 0 and 2: the first chunk of each half x 10^8 plus the second.
    const __m256i halves =
        _mm256_add_epi64(_mm256_mul_epu32(chunks, base), _mm256_srli_si256(chunks, 8));
    uint64_t q[2];
    const uint64_t wholes[2] = {
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_castsi256_si128(halves))),
        static_cast<uint64_t>(_mm_cvtsi128_si64(_mm256_extracti128_si256(halves, 1)))};
    for (size_t k = 0; k < 2; ++k) {
      // Below 922 x 10^16 < 2^63: the estimate is the quotient or one less.
      const uint64_t x = r * 10000000000000000ULL + wholes[k];
      q[k] = static_cast<uint64_t>((static_cast<U128>(x) * inverse) >> 64);
      r = x - q[k] * d;
      if (r >= d) {
        ++q[k];
        r -= d;
      }
    }
    const uint64_t high0 = DivBy1e8(q[0]);
    const uint64_t high1 = DivBy1e8(q[1]);
    const __m128i packed =
        _mm_set_epi32(static_cast<int>(q[1] - high1 * 100000000), static_cast<int>(high1),
                      static_cast<int>(q[0] - high0 * 100000000), static_cast<int>(high0));
    Store32(p + pos, _mm256_cvtepu32_epi64(packed));
  }
  posAt = pos;
  return r;
}
#endif

size_t DigitCount(uint64_t x) {
  // From the bit length (times log10(2) ~ 1233 / 4096) and one comparison; x = 0 has one.
  const uint64_t y = x | 1;
  const size_t t = static_cast<size_t>(std::bit_width(y)) * 1233 >> 12;
  return t + (y >= kPow10[t] ? 1 : 0);
}

// Whether every byte of eight is a digit. Per byte: below 0x80, at least "0" (adding 0x50 sets
// the top bit), below ":" (adding 0x46 leaves it clear). A carry between bytes only happens
// when a byte is already bad.
inline bool Digits8Valid(uint64_t x) {
  return ((x | ~(x + 0x5050505050505050ULL) | (x + 0x4646464646464646ULL)) &
          0x8080808080808080ULL) == 0;
}

[[gnu::always_inline]] inline bool AllDigits(std::string_view s) {
  const char* p = s.data();
  const size_t n = s.size();
#if defined(__SSE2__)
  if (n >= 16) {
    // Digit values above 9 (characters below "0" wrap to large values) raise the highest
    // value of a lane above 9; the last block overlaps the one before it.
    const __m128i zero = _mm_set1_epi8('0');
    __m128i top = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + n - 16)), zero);
    for (size_t k = 0; k + 16 < n; k += 16) {
      top = _mm_max_epu8(
          top, _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)), zero));
    }
    const __m128i nine = _mm_set1_epi8(9);
    return _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(top, nine), nine)) == 0xFFFF;
  }
#endif
  if (n >= 8) {
    bool ok = true;
    for (size_t k = 0; k + 8 <= n; k += 8) ok &= Digits8Valid(Load8(p + k));
    return ok && Digits8Valid(Load8(p + n - 8));
  }
  bool ok = true;
  for (size_t k = 0; k < n; ++k) ok &= static_cast<unsigned char>(p[k] - '0') <= 9;
  return ok;
}

std::string_view StripZeros(std::string_view s) {
  size_t k = s.find_first_not_of('0');
  return k == std::string_view::npos ? std::string_view() : s.substr(k);
}

// Drops the zeros at the most significant end; an all-zero or empty text becomes "0".
void StripLeadingZerosFound(std::string& s) {
  size_t k = s.find_first_not_of('0');
  if (k == std::string::npos) {
    s.assign(1, '0');
  } else if (k > 0) {
    s.erase(0, k);
  }
}

// The same, with the test for a clean text kept inline.
inline void StripLeadingZeros(std::string& s) {
  if (s.empty() || s[0] == '0') StripLeadingZerosFound(s);
}

// A digit text without leading zeros ("0" itself is clean).
bool IsClean(std::string_view s) {
  return !s.empty() && (s.size() == 1 || s[0] != '0');
}

bool Overlaps(const std::string& owner, std::string_view s) {
  std::less<const char*> before;
  return !s.empty() && !before(s.data(), owner.data()) &&
         before(s.data(), owner.data() + owner.size());
}

// Limbs of base 10^9, least significant first, on the stack while they fit.
class LimbBuffer {
 public:
  explicit LimbBuffer(size_t n) {
    if (n > kLocal) {
      heap_ = eng::MakeUniqueForOverwrite<uint32_t[]>(n);
      data_ = heap_.get();
    }
  }
  LimbBuffer(const LimbBuffer&) = delete;
  LimbBuffer& operator=(const LimbBuffer&) = delete;
  uint32_t* data() { return data_; }
  uint32_t& operator[](size_t k) { return data_[k]; }

 private:
  static constexpr size_t kLocal = 96;
  uint32_t local_[kLocal];
  std::unique_ptr<uint32_t[]> heap_;
  uint32_t* data_ = local_;
};

size_t LimbsFor(size_t digits) {
  return (digits + kLimbDigits - 1) / kLimbDigits;
}

// Digit text to limbs; returns the count without zero limbs at the top (0 for zero).
size_t ToLimbs(std::string_view s, uint32_t* out) {
  size_t n = 0;
  size_t end = s.size();
  while (end >= kLimbDigits) {
    out[n++] = static_cast<uint32_t>(ParseChunk(s.data() + end - kLimbDigits, kLimbDigits));
    end -= kLimbDigits;
  }
  if (end > 0) out[n++] = static_cast<uint32_t>(ParseChunk(s.data(), end));
  while (n > 0 && out[n - 1] == 0) --n;
  return n;
}

// Limbs to digit text without leading zeros ("0" for none).
void FromLimbs(const uint32_t* l, size_t n, std::string& out) {
  while (n > 0 && l[n - 1] == 0) --n;
  if (n == 0) {
    out.assign(1, '0');
    return;
  }
  size_t top = DigitCount(l[n - 1]);
  out.resize(top + kLimbDigits * (n - 1));
  char* p = out.data();
  WriteChunk(p, l[n - 1], top);
  p += top;
  for (size_t k = n - 1; k > 0; --k, p += kLimbDigits) Write9(p, l[k - 1]);
}

// ---- Word-wide sums and differences on the text ----

// The words below hold digit characters with the most significant in the top byte (the text's
// bytes swapped), so that a carry or borrow runs from byte to byte as from digit to digit.
// `k` bytes (1..8) of each word take part, in its low bytes; the bytes above them are zero.

inline uint64_t LowBytes(size_t k) {
  return k >= 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * k)) - 1;
}

// x + y + carry for the k low digit bytes of x and y; the carry out goes to `carry`.
template <size_t kFull>
inline uint64_t SumWord(uint64_t x, uint64_t y, uint64_t& carry, size_t k) {
  // Each byte gets digit + digit + 246 (from the characters: 0x30 + 0x30 + 0x96): it
  // overflows into the next byte exactly on a decimal carry; the bytes that did not overflow
  // hold digit + 246 and give the 246 back.
  uint64_t t;
  if constexpr (kFull != 0) {
    carry = __builtin_add_overflow(x + y + carry, 0x9696969696969696ULL, &t);
  } else {
    const uint64_t mask = LowBytes(k);
    t = x + y + carry + (0x9696969696969696ULL & mask);
    carry = (t >> (8 * k)) & 1;
    t &= mask;
  }
  t -= ((t >> 7) & kLowBits) * 246;
  return t + (kZeros & LowBytes(kFull != 0 ? 8 : k));
}

// x - y - borrow for the k low digit bytes of x and y; the borrow out goes to `borrow`.
template <size_t kFull>
inline uint64_t DifferenceWord(uint64_t x, uint64_t y, uint64_t& borrow, size_t k) {
  uint64_t t;
  if constexpr (kFull != 0) {
    const uint64_t out = x < y + borrow ? 1 : 0;
    t = x - y - borrow;
    borrow = out;
  } else {
    const uint64_t mask = LowBytes(k);
    t = x - y - borrow;
    borrow = (t >> (8 * k)) & 1;
    t &= mask;
  }
  // A byte that borrowed holds 256 + d (d in -10..-1): take it to d + 10.
  t -= ((t >> 7) & kLowBits) * 246;
  return t + (kZeros & LowBytes(kFull != 0 ? 8 : k));
}

template <int kSign, size_t kFull>
inline uint64_t CombineWord(uint64_t x, uint64_t y, uint64_t& carry, size_t k) {
  if constexpr (kSign > 0)
    return SumWord<kFull>(x, y, carry, k);
  else
    return DifferenceWord<kFull>(x, y, carry, k);
}

inline uint64_t LoadSwapped(const char* p) {
  return __builtin_bswap64(Load8(p));
}

#if defined(SB_BIGNUM_WIDE)
// The 32-digit steps of CombineInto: the last `count` digits (a multiple of 32) before a_end
// take b's before b_end, from the end, with the carry or borrow in and out. Each step works out
// every column in a byte lane, then which columns take a carry: with one mask of the columns
// that make one (a sum above 9, a difference below 0) and one of those that pass one on (9,
// or 0), ordered from the end, that is the carry chain of a binary addition of the two.
template <int kSign>
SB_WIDE [[gnu::noinline]] uint64_t CombineWide(const char* a_end, char* out_end, const char* b_end,
                                               size_t count, uint64_t carry) {
  // Column j from the end comes to byte j: each half reversed, then the halves swapped.
  const __m256i reverse = _mm256_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 15,
                                           14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
  // Byte i (column 31 - i from the end) takes byte (31 - i) / 8 of a mask and its bit
  // (31 - i) % 8.
  const __m256i spread = _mm256_setr_epi8(3, 3, 3, 3, 3, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1, 1,
                                          1, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i bit = _mm256_set1_epi64x(0x0102040810204080LL);
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8('9');
  const __m256i ten = _mm256_set1_epi8(10);
  for (size_t done = 32; done <= count; done += 32) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a_end - done));
    const __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b_end - done));
    // Each column as "0" plus its sum (0..18) or difference (-9..9).
    const __m256i s = kSign > 0 ? _mm256_sub_epi8(_mm256_add_epi8(x, y), zero)
                                : _mm256_add_epi8(_mm256_sub_epi8(x, y), zero);
    const __m256i r = _mm256_permute4x64_epi64(_mm256_shuffle_epi8(s, reverse), 0x4E);
    const __m256i makes = kSign > 0 ? _mm256_cmpgt_epi8(r, nine) : _mm256_cmpgt_epi8(zero, r);
    const __m256i passes = _mm256_cmpeq_epi8(r, kSign > 0 ? nine : zero);
    const auto g = static_cast<uint32_t>(_mm256_movemask_epi8(makes));
    const auto p = static_cast<uint32_t>(_mm256_movemask_epi8(passes));
    const uint64_t chain = static_cast<uint64_t>(g | p) + g + carry;
    carry = chain >> 32;
    const auto takes = static_cast<uint32_t>(chain) ^ p;  // bit j: column j takes one
    const __m256i in = _mm256_cmpeq_epi8(
        _mm256_and_si256(_mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(takes)), spread),
                         bit),
        bit);  // 0xFF in each byte whose column takes one
    __m256i t;
    if constexpr (kSign > 0) {
      t = _mm256_sub_epi8(s, in);
      t = _mm256_sub_epi8(t, _mm256_and_si256(_mm256_cmpgt_epi8(t, nine), ten));
    } else {
      t = _mm256_add_epi8(s, in);
      t = _mm256_add_epi8(t, _mm256_and_si256(_mm256_cmpgt_epi8(zero, t), ten));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out_end - done), t);
  }
  return carry;
}
#endif

// a[len - n ..] += b (kSign +1) or -= b (kSign -1, a >= b as numbers), b having n digits:
// eight digits a word, the rest of b in one more word; the carry or borrow then ripples into
// the rest of a. Returns the carry or borrow out of a's first digit.
template <int kSign>
bool CombineInto(char* a, size_t len, const char* b, size_t n) {
  uint64_t carry = 0;
  size_t k = n;
  char* pa = a + len;
  const char* pb = b + n;
  // b's first n % 8 digits go in one more word, against a's digits before the whole words.
  // When fewer than eight characters of a lie before them, that word is the one at a's start,
  // read before the whole words are written (a load that overlaps a store just made waits for
  // it) and put together with the last whole word's result.
  const size_t head = n >= 8 ? n % 8 : 0;
  const size_t before = len - (n - n % 8);  // characters of a before the whole words
  const uint64_t start = head > 0 && before < 8 ? __builtin_bswap64(LoadHead(a, before)) : 0;
  uint64_t last = 0;  // the last whole word's result
#if defined(SB_BIGNUM_WIDE)
  if (k >= 32 && HasWideLanes()) {
    const size_t wide = k - k % 32;
    carry = CombineWide<kSign>(pa, pa, pb, wide, carry);
    pa -= wide;
    pb -= wide;
    k -= wide;
    last = LoadSwapped(pa);  // what the word steps would have left (the first of those written)
  }
#endif
  while (k >= 8) {
    pa -= 8;
    pb -= 8;
    k -= 8;
    last = CombineWord<kSign, 8>(LoadSwapped(pa), LoadSwapped(pb), carry, 8);
    Store8(pa, __builtin_bswap64(last));
  }
  if (head > 0) {
    const uint64_t y = LoadSwapped(b) >> (8 * (8 - k));
    if (before >= 8) {
      // The k digits end a word of a that lies wholly before the ones written.
      const uint64_t word = LoadSwapped(pa - 8);
      const uint64_t r = CombineWord<kSign, 0>(word & LowBytes(k), y, carry, k);
      Store8(pa - 8, __builtin_bswap64((word & ~LowBytes(k)) | r));
    } else {
      // The word at a's start: its first before - k characters as they were, then the k
      // digits, then the first characters of the last whole word's result.
      const size_t shift = 8 * (8 - before);
      const uint64_t mask = LowBytes(k) << shift;
      const uint64_t r = CombineWord<kSign, 0>((start & mask) >> shift, y, carry, k);
      const uint64_t kept = start & ~mask & ~LowBytes(8 - before);
      Store8(a, __builtin_bswap64(kept | (r << shift) | (last >> (8 * before))));
    }
    pa -= k;
    k = 0;
  }
  while (k > 0) {
    --pa;
    --pb;
    --k;
    int s = (*pa - '0') + kSign * ((*pb - '0') + static_cast<int>(carry));
    carry = (s > 9 || s < 0) ? 1 : 0;
    *pa = static_cast<char>('0' + s - kSign * 10 * static_cast<int>(carry));
  }
  // A 9 that takes a carry (a 0 that gives a borrow) wraps; the first other digit absorbs it.
  constexpr char kWraps = kSign > 0 ? '9' : '0';
  while (carry != 0 && pa > a) {
    --pa;
    if (*pa == kWraps) {
      *pa = static_cast<char>(kWraps - 9 * kSign);
    } else {
      *pa = static_cast<char>(*pa + kSign);
      carry = 0;
    }
  }
  return carry != 0;
}

// a[len - n ..] -= b (n digits), a >= b as numbers.
void SubInto(char* a, size_t len, const char* b, size_t n) {
  CombineInto<-1>(a, len, b, n);
}

// Whether a (n digits) + b (m <= n digits, aligned at their ends) carries out of a's first
// digit: the first column from the left whose digits do not sum to 9 decides it (a column of 9
// passes on what comes from its right; none comes into the last).
bool SumCarriesOut(const char* a, size_t n, const char* b, size_t m) {
  const size_t extra = n - m;
  for (size_t k = 0; k < extra; ++k) {
    if (a[k] != '9') return false;
  }
  for (size_t k = 0; k < m; ++k) {
    const int s = (a[extra + k] - '0') + (b[k] - '0');
    if (s != 9) return s > 9;
  }
  return false;
}

// The same, with the first column's answer kept inline (it decides nine times in ten).
inline bool CarriesOut(const char* a, size_t n, const char* b, size_t m) {
  const int s = n > m ? a[0] - '0' : (a[0] - '0') + (b[0] - '0');
  if (s != 9) return s > 9;
  return SumCarriesOut(a, n, b, m);
}

// k (1..7) characters from the low bytes of v (the first in the lowest) to p, written without
// going past p + k (two overlapping stores write the same bytes where they overlap).
inline void StoreHead(char* p, uint64_t v, size_t k) {
  if (k >= 4) {
    const auto a = static_cast<uint32_t>(v);
    const auto b = static_cast<uint32_t>(v >> (8 * (k - 4)));
    std::memcpy(p + k - 4, &b, 4);
    std::memcpy(p, &a, 4);
  } else if (k >= 2) {
    const auto a = static_cast<uint16_t>(v);
    const auto b = static_cast<uint16_t>(v >> (8 * (k - 2)));
    std::memcpy(p + k - 2, &b, 2);
    std::memcpy(p, &a, 2);
  } else {
    p[0] = static_cast<char>(v);
  }
}

// The sum of a (n digits at p) and b (m <= n digits) written `shift` (0 or 1) characters
// further right than a, over a's own digits: the text has room for the carry digit, and
// `shift` is 1 exactly when the sum carries out of a's first digit (CarriesOut). Eight
// digits a word from the end; a's digits left of b are written only where a carry reaches
// them. Each word is read before the one written to its right could reach it, and a's head
// (the digits before its whole words) is read before anything is written.
void AddShifted(char* p, size_t n, const char* b, size_t m, size_t shift) {
  char* out = p + shift;
  const size_t head = n % 8;
  const uint64_t headWord = head > 0 ? LoadHead(p, head) : 0;
  uint64_t carry = 0;
  size_t e = n;   // a's digits not yet summed
  size_t eb = m;  // b's
#if defined(SB_BIGNUM_WIDE)
  if (eb >= 32 && HasWideLanes()) {
    const size_t wide = eb - eb % 32;
    carry = CombineWide<+1>(p + e, out + e, b + eb, wide, carry);
    e -= wide;
    eb -= wide;
  }
#endif
  for (; eb >= 8; e -= 8, eb -= 8) {
    const uint64_t r = SumWord<8>(LoadSwapped(p + e - 8), LoadSwapped(b + eb - 8), carry, 8);
    Store8(out + e - 8, __builtin_bswap64(r));
  }
  // b's first eb digits, in the low bytes of a swapped word, with "0"s before them.
  const uint64_t bHead =
      eb > 0 ? (__builtin_bswap64(LoadHead(b, eb)) >> (8 * (8 - eb))) | (kZeros << (8 * eb))
             : kZeros;
  if (eb > 0 && e >= 8) {
    const uint64_t r = SumWord<8>(LoadSwapped(p + e - 8), bHead, carry, 8);
    Store8(out + e - 8, __builtin_bswap64(r));
    e -= 8;
    eb = 0;
  }
  for (; carry != 0 && e >= 8; e -= 8) {
    const uint64_t r = SumWord<8>(LoadSwapped(p + e - 8), kZeros, carry, 8);
    Store8(out + e - 8, __builtin_bswap64(r));
  }
  if (e > 0 && (carry != 0 || eb > 0)) {
    // a's head (e == head digits) and what is left of b in it.
    const uint64_t x = __builtin_bswap64(headWord) >> (8 * (8 - e));
    const uint64_t r = SumWord<0>(x, (eb > 0 ? bHead : kZeros) & LowBytes(e), carry, e);
    StoreHead(out, __builtin_bswap64(r) >> (8 * (8 - e)), e);
  }
}

// Numeric order of two digit texts with a.size() >= b.size(): -1, 0 or 1.
int CompareLonger(std::string_view a, std::string_view b) {
  size_t extra = a.size() - b.size();
  for (size_t k = 0; k < extra; ++k) {
    if (a[k] != '0') return 1;
  }
  int c = std::memcmp(a.data() + extra, b.data(), b.size());
  return (c > 0) - (c < 0);
}

// ---- Products and quotients ----

// x as exactly n digits (x < 10^n), n <= 19.
void WriteWide(char* p, uint64_t x, size_t n) {
  for (; n >= 8; n -= 8) {
    const uint64_t q = DivBy1e8(x);
    Store8(p + n - 8, Digits8(x - q * 100000000));
    x = q;
  }
  if (n > 0) WriteChunk(p, x, n);
}

// Value x m in place, 0 < m < 10^9, eight digits at a time from the least significant end.
// The text first grows by m's digit count; each product chunk lands that far to the right of
// the chunk it came from, and the top may keep leading zeros for the caller to strip.
void MultiplySmallInPlace(std::string& v, uint64_t m) {
  const size_t len = v.size();
  const size_t extra = DigitCount(m);
  v.resize(len + extra);
  char* p = v.data();
  size_t end = len;
  uint64_t carry = 0;
#if defined(SB_BIGNUM_WIDE)
  if (m <= kWideFactor && end >= 32 && HasWideLanes()) carry = MultiplyWide(p, end, extra, m);
#endif
#if defined(__SSE2__)
  for (; end >= 16; end -= 16) {
    uint64_t first;
    uint64_t last;
    Parse16(p + end - 16, first, last);
    uint64_t x = last * m + carry;
    uint64_t c = DivBy1e8(x);
    uint64_t y = first * m + c;
    carry = DivBy1e8(y);
    Store16(p + end - 16 + extra, y - carry * 100000000, x - c * 100000000);
  }
#endif
  for (; end >= 8; end -= 8) {
    uint64_t x = Parse8(p + end - 8) * m + carry;
    carry = DivBy1e8(x);
    Store8(p + end - 8 + extra, Digits8(x - carry * 100000000));
  }
  uint64_t top = (end > 0 ? ParseChunk(p, end) : 0) * m + carry;  // below 10^(end + extra)
  WriteWide(p, top, end + extra);
}

#if defined(SB_BIGNUM_WIDE)
// v x m with `decimals` digits dropped from its end, for a clean v of 65 to 79 digits and
// m <= kWideFactor: the last 64 digits in two wide steps, the ones before them as one number
// (below 10^15, so its product stays below 2^63), the result's length known before it is written.
SB_WIDE [[gnu::noinline]] void MultiplyShortWide(std::string& v, uint64_t m, size_t decimals) {
  const size_t n = v.size();
  const char* p = v.data();
  __m256i next = _mm256_setzero_si256();
  uint64_t pending = 0;
  const __m256i last = ProductStep(Parse32(p + n - 32), m, next, pending);
  const __m256i first = ProductStep(Parse32(p + n - 64), m, next, pending);
  const size_t k = n - 64;  // 1..15
  uint64_t head;
  if (k < 8) {
    head = ParseHead(p, k);
  } else if (k == 8) {
    head = Parse8(p);
  } else {
    head = Parse8(p) * kPow10[k - 8] + ParseHead(p + 8, k - 8);
  }
  const uint64_t top = head * m + CarryBefore(next, pending);  // not 0: v is clean
  const size_t topDigits = DigitCount(top);
  const size_t digits = topDigits + 64;
  v.resize(digits);
  char* out = v.data();
  // The top digits first, as whole words: the bytes past them are covered by the steps after.
  if (topDigits <= 8) {
    Store8(out, Digits8(top) >> (8 * (8 - topDigits)));
  } else if (topDigits <= 16) {
    const uint64_t high = DivBy1e8(top);
    Store8(out, Digits8(high) >> (8 * (16 - topDigits)));
    Store8(out + topDigits - 8, Digits8(top - high * 100000000));
  } else {
    WriteWide(out, top, topDigits);
  }
  Store32(out + topDigits, first);
  Store32(out + topDigits + 32, last);
  if (decimals > 0) v.resize(digits - decimals);
}
#endif

constexpr size_t kShortProduct = 80;  // digits of v that MultiplyShort takes

// v x m with `decimals` digits dropped from its end and no leading zeros, for a v of at most
// kShortProduct digits and m < 10^9: the product's chunks of eight digits are worked out on the
// stack and the text is written once.
void MultiplyShort(std::string& v, uint64_t m, size_t decimals) {
  const char* p = v.data();
  uint64_t chunks[kShortProduct / 8 + 3];  // least significant first
  size_t count = 0;
  size_t end = v.size();
#if defined(__SSE2__)
  for (; end >= 16; end -= 16) {
    uint64_t first;
    uint64_t last;
    Parse16(p + end - 16, first, last);
    chunks[count++] = last;
    chunks[count++] = first;
  }
#endif
  for (; end >= 8; end -= 8) chunks[count++] = Parse8(p + end - 8);
  if (end > 0) chunks[count++] = ParseHead(p, end);
  uint64_t carry = 0;
  for (size_t k = 0; k < count; ++k) {
    const uint64_t x = chunks[k] * m + carry;
    carry = DivBy1e8(x);
    chunks[k] = x - carry * 100000000;
  }
  if (carry >= 100000000) {  // below 10^9: a ninth digit in one more chunk
    const uint64_t high = DivBy1e8(carry);
    chunks[count++] = carry - high * 100000000;
    chunks[count++] = high;
  } else if (carry != 0) {
    chunks[count++] = carry;
  }
  while (count > 1 && chunks[count - 1] == 0) --count;  // leading zeros of v
  const size_t topDigits = DigitCount(chunks[count - 1]);
  const size_t digits = (count - 1) * 8 + topDigits;
  if (decimals >= digits) {
    v.assign(1, '0');
    return;
  }
  // Written straight into the text (no buffer copied in after): the top chunk first as a
  // whole word at the start, its bytes past the top digits then covered by the chunks below.
  v.resize(digits);
  char* out = v.data();
  if (count == 1) {
    WriteChunk(out, chunks[0], topDigits);
  } else {
    Store8(out, Digits8(chunks[count - 1]) >> (8 * (8 - topDigits)));
    char* end = out + digits;
    size_t k = 0;
#if defined(__SSE2__)
    for (; k + 3 <= count; k += 2) {
      end -= 16;
      Store16(end, chunks[k + 1], chunks[k]);
    }
#endif
    for (; k + 1 < count; ++k) {
      end -= 8;
      Store8(end, Digits8(chunks[k]));
    }
  }
  if (decimals > 0) v.resize(digits - decimals);
}

// A factor of at most nine digits and one point: the digits as an integer and how many of
// them follow the point. False for anything else (longer, a second point, another character).
bool SmallFactor(std::string_view b, uint64_t& m, size_t& decimals) {
  if (b.size() > 10) return false;
  uint64_t v = 0;
  size_t digits = 0;
  size_t dot = std::string_view::npos;
  for (size_t k = 0; k < b.size(); ++k) {
    const unsigned d = static_cast<unsigned char>(b[k] - '0');
    if (d <= 9) {
      v = v * 10 + d;
      ++digits;
    } else if (b[k] == '.' && dot == std::string_view::npos) {
      dot = k;
    } else {
      return false;
    }
  }
  if (digits > kLimbDigits) return false;
  m = v;
  decimals = dot == std::string_view::npos ? 0 : b.size() - 1 - dot;
  return true;
}

// m = 10^k (k < 10), or false.
bool PowerOfTen(uint64_t m, size_t& k) {
  k = DigitCount(m) - 1;
  return m == kPow10[k];
}

// Schoolbook product of limbs: p (na + nb limbs) = a x b.
void MultiplyLimbs(const uint32_t* a, size_t na, const uint32_t* b, size_t nb, uint32_t* p) {
  std::fill(p, p + na + nb, 0u);
  for (size_t i = 0; i < na; ++i) {
    uint64_t carry = 0;
    uint64_t ai = a[i];
    for (size_t j = 0; j < nb; ++j) {
      uint64_t t = p[i + j] + ai * b[j] + carry;
      p[i + j] = static_cast<uint32_t>(t % kBase);
      carry = t / kBase;
    }
    p[i + nb] = static_cast<uint32_t>(carry);
  }
}

#if defined(__SSE2__)
// v / d for a clean v of 17 to 32 digits and 0 < d <= 922, with v taken whole as two numbers
// below 10^16 (h x 10^16 + l): two quotients by one reciprocal, and the result's length known
// before a digit is written, so nothing moves after.
void DivideShortValue(std::string& v, uint64_t d) {
  const size_t n = v.size();
  const char* p = v.data();
  const size_t k = n - 16;  // digits of h, 1..16
  uint64_t h;
  if (k < 8) {
    h = ParseHead(p, k);
  } else if (k == 8) {
    h = Parse8(p);
  } else if (k < 16) {
    h = Parse8(p) * kPow10[k - 8] + ParseHead(p + 8, k - 8);
  } else {
    uint64_t first;
    uint64_t last;
    Parse16(p, first, last);
    h = first * 100000000 + last;
  }
  uint64_t first;
  uint64_t last;
  Parse16(p + k, first, last);
  const uint64_t l = first * 100000000 + last;
  // x / d for x below 2^63 is the estimate or one more (as in DivideSmallInPlace).
  const uint64_t inverse = UINT64_MAX / d;
  uint64_t qh = static_cast<uint64_t>((static_cast<U128>(h) * inverse) >> 64);
  uint64_t r = h - qh * d;
  if (r >= d) {
    ++qh;
    r -= d;
  }
  const uint64_t x = r * 10000000000000000ULL + l;  // below 922 x 10^16 < 2^63
  uint64_t ql = static_cast<uint64_t>((static_cast<U128>(x) * inverse) >> 64);
  if (x - ql * d >= d) ++ql;
  char* out = v.data();
  const uint64_t lowHigh = DivBy1e8(ql);
  if (qh == 0) {
    // At most sixteen digits: h < d, so the quotient is below 10^16.
    const size_t digits = DigitCount(ql);
    if (digits > 8) {
      Store8(out, Digits8(lowHigh) >> (8 * (16 - digits)));
      Store8(out + digits - 8, Digits8(ql - lowHigh * 100000000));
    } else {
      Store8(out, Digits8(ql) >> (8 * (8 - digits)));
    }
    v.erase(digits);
    return;
  }
  const size_t top = DigitCount(qh);  // 1..16
  if (top > 8) {
    const uint64_t topHigh = DivBy1e8(qh);
    Store8(out, Digits8(topHigh) >> (8 * (16 - top)));
    Store8(out + top - 8, Digits8(qh - topHigh * 100000000));
  } else {
    Store8(out, Digits8(qh) >> (8 * (8 - top)));
  }
  Store16(out + top, lowHigh, ql - lowHigh * 100000000);
  if (top < k) v.erase(top + 16);
}
#endif

// Value / d in place, 0 < d < 10^9: each quotient chunk takes the place of its dividend chunk.
// Quotients come from a multiplication by the divisor's reciprocal and one correction step.
void DivideSmallInPlace(std::string& v, uint64_t d) {
  const uint64_t inverse = UINT64_MAX / d;
  // x / d for x below 2^63: the estimate is the quotient or one less.
  auto divide = [&](uint64_t x, uint64_t& r) {
    uint64_t q = static_cast<uint64_t>((static_cast<U128>(x) * inverse) >> 64);
    r = x - q * d;
    if (r >= d) {
      ++q;
      r -= d;
    }
    return q;
  };
  char* p = v.data();
  const size_t n = v.size();
  uint64_t r = 0;
  // The quotient of the first digits (fewer than a step's) takes their place as one word at
  // the start, its bytes past them written again by the first step. It is stored only once
  // that step has read its digits: a load that overlaps a store just made waits for it.
  uint64_t head = 0;
  bool headWaits = false;
  auto storeHead = [&] {
    if (headWaits) Store8(p, head);
    headWaits = false;
  };
#if defined(__SSE2__)
  if (d <= 922) {
    // Sixteen digits a step: the remainder times 10^16 plus the next chunk stays below 2^63,
    // where the estimate is still the quotient or one less.
    size_t pos = n % 16;
    if (pos > 0) {
      uint64_t x = 0;
      size_t k = 0;
      for (; k + 8 <= pos; k += 8) x = x * 100000000 + Parse8(p + k);
      if (k < pos) {
        const size_t h = pos - k;
        x = x * kPow10[h] + ParseHead(p + k, h);
      }
      const uint64_t q = divide(x, r);
      if (pos >= 8) {
        // Eight digits end the head; the word at the start holds the first pos - 8 and the
        // first of those eight.
        const uint64_t high = DivBy1e8(q);
        const uint64_t low = Digits8(q - high * 100000000);
        const size_t h = pos - 8;
        Store8(p + h, low);
        if (h > 0) {
          head = (Digits8(high) >> (8 * (8 - h))) | (low << (8 * h));
          headWaits = true;
        }
      } else if (n >= 8) {
        head = Digits8(q) >> (8 * (8 - pos));  // the first step writes the bytes past it again
        headWaits = true;
      } else {
        WriteWide(p, q, pos);
      }
    }
    auto step = [&](size_t at, bool first) {
      uint64_t high;
      uint64_t low;
      Parse16(p + at, high, low);
      if (first) storeHead();
      const uint64_t q = divide(r * 10000000000000000ULL + high * 100000000 + low, r);
      const uint64_t qHigh = DivBy1e8(q);
      Store16(p + at, qHigh, q - qHigh * 100000000);
    };
    if (pos < n) {
      step(pos, true);
      pos += 16;
    }
#if defined(SB_BIGNUM_WIDE)
    // (From two wide steps on: a single one costs more in setting up than it saves.)
    if (n - pos >= 64 && HasWideLanes()) r = DivideWide(p, pos, n, d, r);
#endif
    for (; pos < n; pos += 16) step(pos, false);
    storeHead();
    StripLeadingZeros(v);
    return;
  }
#endif
  size_t pos = n % 8;
  if (pos > 0) {
    if (n >= 8) {
      const uint64_t q = divide(ParseHead(p, pos), r);
      head = Digits8(q) >> (8 * (8 - pos));  // the first step writes the bytes past it again
      headWaits = true;
    } else {
      WriteChunk(p, divide(ParseShort(p, pos), r), pos);
    }
  }
#if defined(__SSE2__)
  for (; pos + 16 <= n; pos += 16) {
    uint64_t first;
    uint64_t last;
    Parse16(p + pos, first, last);
    storeHead();
    uint64_t q1 = divide(r * 100000000 + first, r);
    uint64_t q2 = divide(r * 100000000 + last, r);
    Store16(p + pos, q1, q2);
  }
#endif
  for (; pos < n; pos += 8) {
    const uint64_t chunk = Parse8(p + pos);
    storeHead();
    Store8(p + pos, Digits8(divide(r * 100000000 + chunk, r)));
  }
  storeHead();
  StripLeadingZeros(v);
}

// Up to 19 (for U128: 38) digit characters to their value.
template <typename T>
T ParseWhole(const char* p, size_t n) {
  T v = 0;
  const char* start = p;
#if defined(__SSE2__)
  if (n > 16 && n < 24) {
    // The last sixteen digits as one block, the ones before them by themselves.
    uint64_t first;
    uint64_t last;
    Parse16(p + n - 16, first, last);
    return static_cast<T>(ParseHead(p, n - 16)) * 10000000000000000ULL +
           static_cast<T>(first * 100000000 + last);
  }
  if (n >= 16) {
    uint64_t first;
    uint64_t last;
    Parse16(p, first, last);
    v = static_cast<T>(first * 100000000 + last);
    p += 16;
    n -= 16;
  }
#endif
  for (; n >= 8; n -= 8, p += 8) v = v * 100000000 + Parse8(p);
  if (n > 0) v = v * kPow10[n] + (p - start >= 8 ? ParseTrailing(p, n) : ParseShort(p, n));
  return v;
}

// floor(n / d) for n / d < 2^33: a floating-point estimate (off by at most one), then
// corrected by whole multiples.
uint64_t SmallQuotient(U128 n, uint64_t d) {
  const double nd = static_cast<double>(static_cast<uint64_t>(n >> 64)) * 18446744073709551616.0 +
                    static_cast<double>(static_cast<uint64_t>(n));
  uint64_t q = static_cast<uint64_t>(nd / static_cast<double>(d));
  while (q > 0 && static_cast<U128>(q) * d > n) --q;
  while (static_cast<U128>(q + 1) * d <= n) ++q;
  return q;
}

// The whole part of v / b from the first k + t digits of v and the first t of b (T holds
// numbers of k + t digits), or false when those digits do not decide it.
template <typename T>
bool QuotientOfLeadingDigits(std::string_view v, std::string_view b, size_t k, size_t t,
                             uint64_t& q) {
  // v = vt x 10^s + (rest below 10^s), b = bt x 10^s + (rest below 10^s).
  const T vt = ParseWhole<T>(v.data(), k + t);
  const T bt = ParseWhole<T>(b.data(), t);
  const T guess = vt / bt;
  // v / b lies in [vt / (bt + 1), (vt + 1) / bt), so its whole part is at most the guess;
  // it is the guess when vt / (bt + 1) reaches it too.
  if (t < b.size() && guess * (bt + 1) > vt) return false;
  q = static_cast<uint64_t>(guess);
  return true;
}

// The quotient of clean texts v / b (b of ten digits or more, v >= b) when it has few digits
// and the leading digits decide it; false otherwise.
bool QuotientFromLeadingDigits(std::string_view v, std::string_view b, uint64_t& q) {
  const size_t k = v.size() - b.size();
  if (k <= 7) {
    // In one machine word: 19 digits of v, so at least 12 of b.
    return QuotientOfLeadingDigits<uint64_t>(v, b, k, std::min(b.size(), 19 - k), q);
  }
  if (k <= 18) {
    return QuotientOfLeadingDigits<U128>(v, b, k, std::min(b.size(), 37 - k), q);
  }
  return false;
}

// Quotient of limbs u (m + n limbs) by v (n >= 2 limbs, top limb non-zero), long division
// with two-limb quotient estimates. u and v are scratch; q receives m + 1 limbs.
void DivideLimbs(uint32_t* u, size_t nu, uint32_t* v, size_t n, uint32_t* q) {
  // Scale both so that the divisor's top limb is at least half the base.
  uint64_t f = kBase / (static_cast<uint64_t>(v[n - 1]) + 1);
  uint64_t carry = 0;
  for (size_t k = 0; k < n; ++k) {
    uint64_t t = v[k] * f + carry;
    v[k] = static_cast<uint32_t>(t % kBase);
    carry = t / kBase;
  }
  carry = 0;
  for (size_t k = 0; k < nu; ++k) {
    uint64_t t = u[k] * f + carry;
    u[k] = static_cast<uint32_t>(t % kBase);
    carry = t / kBase;
  }
  u[nu] = static_cast<uint32_t>(carry);
  const uint64_t vTop = v[n - 1];
  const uint64_t vNext = v[n - 2];
  for (size_t j = nu - n + 1; j-- > 0;) {
    uint64_t num = u[j + n] * kBase + u[j + n - 1];
    uint64_t qhat = num / vTop;
    uint64_t rhat = num % vTop;
    while (qhat >= kBase || qhat * vNext > rhat * kBase + u[j + n - 2]) {
      --qhat;
      rhat += vTop;
      if (rhat >= kBase) break;
    }
    // u[j .. j + n] -= qhat x v
    int64_t borrow = 0;
    uint64_t mulCarry = 0;
    for (size_t k = 0; k < n; ++k) {
      uint64_t p = qhat * v[k] + mulCarry;
      mulCarry = p / kBase;
      int64_t t = static_cast<int64_t>(u[j + k]) - static_cast<int64_t>(p % kBase) - borrow;
      borrow = t < 0 ? 1 : 0;
      u[j + k] = static_cast<uint32_t>(t < 0 ? t + static_cast<int64_t>(kBase) : t);
    }
    int64_t top = static_cast<int64_t>(u[j + n]) - static_cast<int64_t>(mulCarry) - borrow;
    if (top < 0) {
      // The estimate was one too large: add the divisor back.
      --qhat;
      uint64_t c = 0;
      for (size_t k = 0; k < n; ++k) {
        uint64_t t = static_cast<uint64_t>(u[j + k]) + v[k] + c;
        u[j + k] = static_cast<uint32_t>(t % kBase);
        c = t / kBase;
      }
      top += static_cast<int64_t>(c);
    }
    u[j + n] = static_cast<uint32_t>(top);
    q[j] = static_cast<uint32_t>(qhat);
  }
}

// The digit-by-digit long division, kept for operands with leading zeros, whose results
// depend on the text lengths and not only on the values. b is non-zero and Value >= b by
// Compare.
//
// Each step repeats "subtract b while b is not greater than the remainder". With a padded
// divisor that count is not bounded by 9 (it can have as many digits as the operands), so it
// is computed in closed form instead of by counting. With L = b's length and V its value:
// b > r holds exactly when r's text is at most L long and its value is below V, and r - b
// gives "0" when r's text is shorter than b or its value is below V, else the clean
// difference. So from a clean remainder R the subtractions go on while R >= T, where
// T = max(V, 10^(L-1)) (the text must stay at least L long), and one more turns the rest to
// "0" when the loop condition still holds.
void DevideByDigits(std::string& value, const std::string& b) {
  std::string v = value;
  if (v.size() < b.size()) v.insert(0, b.size() - v.size(), '0');
  const size_t n = b.size();
  auto clean = [](std::string_view t) {
    std::string_view c = StripZeros(t);
    return c.empty() ? std::string("0") : std::string(c);
  };
  auto atLeast = [](const std::string& x, const std::string& y) {  // clean texts: x >= y
    return !MyNumber::Compare(y, x);
  };
  const std::string V = clean(b);
  std::string T = n >= 2 ? "1" + std::string(n - 1, '0') : V;
  if (MyNumber::Compare(V, T)) T = V;

  std::string rem = v.substr(0, n - 1);
  std::string quotient;
  MyNumber R, count, k;
  for (size_t pos = n - 1; pos < v.size(); ++pos) {
    rem += v[pos];
    R.Value = clean(rem);
    count.Value = "0";
    size_t len = rem.size();
    bool subtracted = false;
    if (len >= n && atLeast(R.Value, V)) {
      R.Minus(V);
      count.Value = "1";
      if (atLeast(R.Value, T)) {
        k.Value = R.Value;
        k.Minus(T);
        k.Devide(V);
        k.Add("1");
        count.Add(k.Value);
        k.Multiple(V);
        R.Minus(k.Value);
      }
      len = R.Value.size();
      subtracted = true;
    }
    if (len > n || atLeast(R.Value, V)) {
      R.Value = "0";
      count.Add("1");
      subtracted = true;
    }
    quotient += count.Value;
    if (subtracted) rem = R.Value;
    if (rem == "0") rem.clear();
  }
  if (!quotient.empty() && quotient[0] == '0') quotient.erase(0, 1);
  value = quotient;
}

// The digits of a factor text without its point, and how many followed the point.
class FactorDigits {
 public:
  explicit FactorDigits(std::string_view c) {
    size_t dot = c.rfind('.');
    if (dot == std::string_view::npos) {
      digits_ = c;
      return;
    }
    decimals_ = c.size() - 1 - dot;
    char* out = c.size() <= sizeof(local_) ? local_ : (own_.resize(c.size()), own_.data());
    size_t n = 0;
    for (char ch : c) {
      if (ch != '.') out[n++] = ch;
    }
    digits_ = std::string_view(out, n);
  }
  FactorDigits(const FactorDigits&) = delete;
  FactorDigits& operator=(const FactorDigits&) = delete;
  std::string_view digits() const { return digits_; }
  size_t decimals() const { return decimals_; }

 private:
  char local_[64];
  std::string own_;
  std::string_view digits_;
  size_t decimals_ = 0;
};

// s = the decimal text of x, for x of nine digits or more.
[[gnu::noinline]] void AssignLongWhole(std::string& s, uint64_t x) {
  char buf[24];
  const auto res = std::to_chars(buf, buf + sizeof(buf), x);
  s.assign(buf, res.ptr);
}

// s = the decimal text of x.
inline void AssignWhole(std::string& s, uint64_t x) {
  if (x >= 100000000) {
    AssignLongWhole(s, x);
    return;
  }
  // Eight digits in one word without the leading zeros: stored whole and then cut, or, in a
  // shorter text, appended one by one (both without a call into the library).
  const size_t n = DigitCount(x);
  uint64_t digits = Digits8(x) >> (8 * (8 - n));
  if (s.size() >= 8) {
    Store8(s.data(), digits);
    s.erase(n);
    return;
  }
  s.clear();
  for (size_t k = 0; k < n; ++k, digits >>= 8) s.push_back(static_cast<char>(digits & 0xFF));
}

// Keeps the whole part of a product text with `drop` fractional digits at its end.
void DropFraction(std::string& s, size_t drop) {
  if (drop >= s.size()) {
    s.assign(1, '0');
    return;
  }
  s.erase(s.size() - drop);
  StripLeadingZeros(s);
}

// Up to 16 digit characters to their value; sixteen of them without a call.
inline uint64_t ParseUpTo16(const char* p, size_t n) {
#if defined(__SSE2__)
  if (n == 16) {
    uint64_t first;
    uint64_t last;
    Parse16(p, first, last);
    return first * 100000000 + last;
  }
#endif
  return ParseWhole<uint64_t>(p, n);
}

constexpr std::array<double, 23> MakePow10Double() {
  std::array<double, 23> p{};
  p[0] = 1;
  for (size_t k = 1; k < p.size(); ++k) p[k] = p[k - 1] * 10;
  return p;
}
constexpr std::array<double, 23> kPow10Double = MakePow10Double();  // all exact

// floor(v x m / (c x 10^decimals)) for clean digit texts v and c (c not zero, m < 10^9) from
// their first 16 digits in floating point, when the estimate is far enough from a whole number
// to decide it; false otherwise. The leading digits are within a factor 1 + 10^-15 of the
// numbers, each of the five roundings adds at most 2^-53: together far less than the margin.
[[gnu::always_inline]] inline bool RatioFromEstimate(std::string_view v, uint64_t m,
                                                     size_t decimals, std::string_view c,
                                                     uint64_t& q) {
  const size_t tv = std::min<size_t>(v.size(), 16);
  const size_t tc = std::min<size_t>(c.size(), 16);
  const long e = static_cast<long>(v.size() - tv) - static_cast<long>(c.size() - tc) -
                 static_cast<long>(decimals);
  if (e > 22 || e < -22) return false;
  // (Signed conversions: one instruction each; every value here is below 2^63.)
  const double vt = static_cast<double>(static_cast<int64_t>(ParseUpTo16(v.data(), tv)));
  const double ct = static_cast<double>(static_cast<int64_t>(ParseUpTo16(c.data(), tc)));
  // One division: the power of ten scales the side it belongs to (a product by 1 is exact).
  const double scale = kPow10Double[static_cast<size_t>(e >= 0 ? e : -e)];
  const double num = vt * static_cast<double>(static_cast<int64_t>(m)) * (e >= 0 ? scale : 1.0);
  const double den = ct * (e >= 0 ? 1.0 : scale);
  const double r = num / den;
  constexpr double kMargin = 1e-13;
  const double low = r * (1 - kMargin);
  const double high = r * (1 + kMargin);
  if (!(high < 4294967296.0)) return false;
  // Both ends in [0, 2^32): decided when they have the same whole part.
  const int64_t floor = static_cast<int64_t>(low);
  if (static_cast<int64_t>(high) != floor) return false;
  q = static_cast<uint64_t>(floor);
  return true;
}

// floor(v x m / (c x 10^decimals)) for clean digit texts v and c (c not zero, m < 10^9) when it
// is below 2^32 and the leading digits decide it; false otherwise. With vt the first digits of
// v (sv digits after them) and ct the first 18 of c (sc after them), the ratio lies between
// vt x m x 10^e / (ct + 1) and (vt + 1) x m x 10^e / ct, e = sv - sc - decimals (the + 1 only
// where digits were left out); when both bounds have the same whole part, that is the answer.
bool RatioFromLeadingDigits(std::string_view v, uint64_t m, size_t decimals, std::string_view c,
                            uint64_t& q) {
  const size_t tc = std::min<size_t>(c.size(), 18);
  const size_t sc = c.size() - tc;
  if (v.size() <= sc + decimals) return false;
  const size_t tv = std::min<size_t>(19, v.size() - sc - decimals);
  const size_t sv = v.size() - tv;
  const size_t e = sv - sc - decimals;  // v's first tv digits keep e >= 0
  if (e > 10) return false;             // the bounds stay below 10^38
  const uint64_t vt = ParseWhole<uint64_t>(v.data(), tv);
  const uint64_t ct = ParseWhole<uint64_t>(c.data(), tc);
  if (ct == 0) return false;
  const U128 scale = static_cast<U128>(m) * kPow10[e];
  const U128 lowNum = static_cast<U128>(vt) * scale;
  const U128 highNum = static_cast<U128>(vt + (sv > 0 ? 1 : 0)) * scale;
  const uint64_t lowDen = ct + (sc > 0 ? 1 : 0);
  if (highNum / 2 >= static_cast<U128>(ct) << 32) return false;  // a quotient of 2^33 or more
  const uint64_t low = SmallQuotient(lowNum, lowDen);
  // The upper bound must stay below low + 1.
  if (low > UINT32_MAX || highNum >= static_cast<U128>(low + 1) * ct) return false;
  q = low;
  return true;
}

// A digit text of at most 32 digits as its value: up to sixteen digits in one reading, longer
// ones as their last sixteen and the ones before them (a text just copied is written in
// blocks that end at its end, and a load that reaches into two of them waits for both).
inline U128 WholeValue(const char* p, size_t n) {
  if (n <= 16) return ParseUpTo16(p, n);
  const size_t h = n - 16;
  const uint64_t head = h < 8 ? ParseHead(p, h) : ParseUpTo16(p, h);
  return static_cast<U128>(head) * 10000000000000000ULL + ParseUpTo16(p + h, 16);
}

// floor(x / d) when it fits in 64 bits (x's high word below d), else false: one hardware
// division of the 128-bit value where there is one.
inline bool DivideInWord(U128 x, uint64_t d, uint64_t& q) {
  const auto high = static_cast<uint64_t>(x >> 64);
  if (high >= d) return false;
#if defined(__x86_64__)
  uint64_t r;
  __asm__("divq %[d]" : "=a"(q), "=d"(r) : [d] "r"(d), "a"(static_cast<uint64_t>(x)), "d"(high));
#else
  q = static_cast<uint64_t>(x / d);
#endif
  return true;
}

// Whether a text of at most 32 characters is all digits, read as WholeValue reads it.
inline bool AllDigitsWhole(const char* p, size_t n) {
  if (n <= 16) return AllDigits(std::string_view(p, n));
  const size_t h = n - 16;
  const bool head = h < 8 ? Digits8Valid((LoadHead(p, h) << (8 * (8 - h))) | (kZeros >> (8 * h)))
                          : Digits8Valid(Load8(p)) && Digits8Valid(Load8(p + h - 8));
  return head && AllDigits(std::string_view(p + h, 16));
}

// v / b for clean texts v and b, b of 10 to 19 characters and v of b's length to 32: both
// taken whole, the quotient in one division when it fits in a word. False when the lengths
// or the quotient do not fit, or a character is not a digit (v then unchanged).
inline bool DivideByLongDivisor(std::string& v, std::string_view b) {
  const size_t n = v.size();
  const size_t m = b.size();
  if (m <= kLimbDigits || m > 19 || n < m || n > 32 || v[0] == '0' || b[0] == '0' ||
      !AllDigits(b) || !AllDigitsWhole(v.data(), n))
    return false;
  uint64_t q = 0;
  const auto d = static_cast<uint64_t>(WholeValue(b.data(), m));  // m <= 19: below 2^64
  if (!DivideInWord(WholeValue(v.data(), n), d, q)) return false;
  AssignWhole(v, q);
  return true;
}

}  // namespace

std::string MyNumber::Reverse(std::string_view c) {
  return std::string(c.rbegin(), c.rend());
}

void MyNumber::Add(std::string_view b) {
  if (Overlaps(Value, b)) {
    std::string copy(b);
    Add(copy);
    return;
  }
  if (Value.empty()) {
    Value.assign(b);
    return;
  }
  if (b.empty()) return;
  // The result is as long as the longer operand (plus a carry digit): pad Value to b.
  if (Value.size() < b.size()) Value.insert(0, b.size() - Value.size(), '0');
  // Whether a carry digit comes in front is known from the leading digits: the sum is then
  // written one place to the right, over Value's digits, and nothing moves afterwards.
  const size_t n = Value.size();
  const size_t shift = CarriesOut(Value.data(), n, b.data(), b.size()) ? 1 : 0;
  Value.push_back('1');  // the carry digit's place; given back when there is none
  char* p = Value.data();
  AddShifted(p, n, b.data(), b.size(), shift);
  if (shift != 0) p[0] = '1';
  Value.resize(n + shift);
}

std::string MyNumber::DontReverseAdd(std::string_view a, std::string_view b) {
  std::string_view upper = a.size() >= b.size() ? a : b;
  std::string_view lower = a.size() >= b.size() ? b : a;
  std::string out(upper);
  int carry = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    int s = (out[i] - '0') + carry + (i < lower.size() ? lower[i] - '0' : 0);
    if (i >= lower.size() && carry == 0) break;
    carry = s > 9 ? 1 : 0;
    out[i] = static_cast<char>('0' + (s > 9 ? s - 10 : s));
  }
  if (carry != 0) out += '1';
  return out;
}

void MyNumber::Minus(std::string_view b) {
  if (Overlaps(Value, b)) {
    std::string copy(b);
    Minus(copy);
    return;
  }
  if (Value.empty()) {
    Value.assign(1, '0');
    return;
  }
  if (b.empty()) return;
  if (Value.size() < b.size() || CompareLonger(Value, b) < 0) {
    Value.assign(1, '0');
    return;
  }
  SubInto(Value.data(), Value.size(), b.data(), b.size());
  StripLeadingZeros(Value);
}

namespace {

// Every case of Multiple past a short factor: long factors, a point in the value, odd texts.
[[gnu::noinline]] void MultipleAny(std::string& Value, std::string_view b) {
  FactorDigits f(b);
  std::string_view fd = StripZeros(f.digits());
  if (!AllDigits(fd)) return;
  if (fd.empty()) {
    Value.assign(1, '0');
    return;
  }
  if (fd.size() <= kLimbDigits && AllDigits(Value)) {
    MultiplySmallInPlace(Value, ParseChunk(fd.data(), fd.size()));
    DropFraction(Value, f.decimals());
    return;
  }
  FactorDigits a(Value);
  std::string_view ad = StripZeros(a.digits());
  if (!AllDigits(ad)) return;
  size_t drop = a.decimals() + f.decimals();
  if (ad.empty()) {
    Value.assign(1, '0');
    return;
  }
  LimbBuffer la(LimbsFor(ad.size()));
  LimbBuffer lb(LimbsFor(fd.size()));
  size_t na = ToLimbs(ad, la.data());
  size_t nb = ToLimbs(fd, lb.data());
  LimbBuffer product(na + nb);
  MultiplyLimbs(la.data(), na, lb.data(), nb, product.data());
  FromLimbs(product.data(), na + nb, Value);
  DropFraction(Value, drop);
}

}  // namespace

void MyNumber::Multiple(std::string_view b) {
  if (Value.empty() || b.empty()) {
    Value.assign(1, '0');
    return;
  }
  uint64_t m = 0;
  size_t decimals = 0;
  if (SmallFactor(b, m, decimals) && m != 0 && AllDigits(Value)) {
    size_t zeros = 0;
    if (PowerOfTen(m, zeros)) {
      // A shift: zeros appended, or digits of the fraction dropped.
      StripLeadingZeros(Value);
      if (Value.size() == 1 && Value[0] == '0') return;
      if (zeros >= decimals) {
        Value.append(zeros - decimals, '0');
      } else {
        DropFraction(Value, decimals - zeros);
      }
      return;
    }
    if (Value.size() <= kShortProduct) {
#if defined(SB_BIGNUM_WIDE)
      if (m <= kWideFactor && Value.size() > 64 && Value.size() < 80 && Value[0] != '0' &&
          HasWideLanes()) {
        MultiplyShortWide(Value, m, decimals);
        return;
      }
#endif
      MultiplyShort(Value, m, decimals);
      return;
    }
    MultiplySmallInPlace(Value, m);
    DropFraction(Value, decimals);
    return;
  }
  MultipleAny(Value, b);
}

namespace {

// Every case of Devide: empty and zero operands, leading zeros, long divisors.
[[gnu::noinline]] void DevideAny(std::string& Value, std::string_view b) {
  // A clean divisor of ten digits or more under a clean value no shorter, both short enough to
  // be taken whole (a value below b gives 0).
  if (DivideByLongDivisor(Value, b)) return;
  if (Value.empty()) {
    Value.assign(1, '0');
    return;
  }
  if (b.empty()) return;
  std::string_view bd = StripZeros(b);
  if (bd.empty()) return;  // a zero divisor leaves the value unchanged
  if (!AllDigits(b) || !AllDigits(Value)) return;
  if (MyNumber::Compare(b, Value)) {
    Value.assign(1, '0');
    return;
  }
  if (!IsClean(Value) || !IsClean(b)) {
    DevideByDigits(Value, std::string(b));
    return;
  }
  if (b.size() <= kLimbDigits) {
    const uint64_t d = ParseChunk(b.data(), b.size());
#if defined(__SSE2__)
    if (d <= 922 && Value.size() > 16 && Value.size() <= 32) {
      DivideShortValue(Value, d);
      return;
    }
#endif
    DivideSmallInPlace(Value, d);
    return;
  }
  uint64_t shortQuotient = 0;
  if (QuotientFromLeadingDigits(Value, b, shortQuotient)) {
    AssignWhole(Value, shortQuotient);
    return;
  }
  LimbBuffer u(LimbsFor(Value.size()) + 1);
  LimbBuffer v(LimbsFor(b.size()));
  size_t nu = ToLimbs(Value, u.data());
  size_t nv = ToLimbs(b, v.data());
  LimbBuffer q(nu - nv + 1);
  DivideLimbs(u.data(), nu, v.data(), nv, q.data());
  FromLimbs(q.data(), nu - nv + 1, Value);
}

}  // namespace

void MyNumber::Devide(std::string_view b) {
  // A clean divisor of at most nine digits under a longer clean value, the common case, goes
  // straight to its loop; DevideAny takes the rest (and gives these the same results).
  const size_t n = Value.size();
  if (!b.empty() && b.size() <= kLimbDigits && n > b.size() && b[0] != '0' && Value[0] != '0' &&
      AllDigits(b) && AllDigits(Value)) {
    const uint64_t d = ParseChunk(b.data(), b.size());
#if defined(__SSE2__)
    if (d <= 922 && n > 16 && n <= 32) {
      DivideShortValue(Value, d);
      return;
    }
#endif
    DivideSmallInPlace(Value, d);
    return;
  }
  DevideAny(Value, b);
}

namespace {

// floor(floor(v x m / 10^decimals) / c) for clean digit texts v and c and a factor 0 < m < 10^9,
// when the leading digits decide it; false otherwise (and for anything else).
inline bool QuickRatioOf(std::string_view v, uint64_t m, size_t decimals, std::string_view c,
                         uint64_t& q) {
  // Clean texts: the two steps are exact arithmetic, floor(floor(v x m / 10^d) / c).
  return IsClean(v) && !c.empty() && c[0] != '0' && m != 0 && AllDigits(v) && AllDigits(c) &&
         (RatioFromEstimate(v, m, decimals, c, q) || RatioFromLeadingDigits(v, m, decimals, c, q));
}

// The same for a short factor text b.
bool QuickRatio(std::string_view v, std::string_view b, std::string_view c, uint64_t& q) {
  uint64_t m = 0;
  size_t decimals = 0;
  return SmallFactor(b, m, decimals) && QuickRatioOf(v, m, decimals, c, q);
}

}  // namespace

void MyNumber::MultipleDevide(std::string_view b, std::string_view c) {
  // (c is read in full before Value is written, so c may be a part of Value.)
  uint64_t q = 0;
  if (QuickRatio(Value, b, c, q)) {
    AssignWhole(Value, q);
    return;
  }
  if (Overlaps(Value, c)) {
    const std::string copy(c);
    Multiple(b);
    Devide(copy);
    return;
  }
  Multiple(b);
  Devide(c);
}

bool MyNumber::ShortRatio(std::string_view v, uint32_t m, std::string_view c, uint64_t& q) {
  return m < 1000000000 && QuickRatioOf(v, m, 0, c, q);
}

StrInt MyNumber::CountDotDigit(std::string_view c) {
  StrInt r;
  r.s.reserve(c.size());
  for (size_t k = 0; k < c.size(); ++k) {
    if (c[k] != '.') {
      r.s += c[k];
    } else {
      r.i = static_cast<int32_t>(c.size() - 1 - k);
    }
  }
  return r;
}

bool MyNumber::Compare(std::string_view a, std::string_view b) {
  // Answers whether "a Minus b" differs from "0".
  if (a.empty()) return false;
  if (b.empty()) return a != "0";
  if (a.size() < b.size()) return false;
  return CompareLonger(a, b) > 0;
}

bool MyNumber::Compare(std::string_view b) const {
  return Compare(Value, b);
}

bool MyNumber::Compare(const MyNumber& b) const {
  return Compare(Value, b.Value);
}

namespace {

// main = the first `kept` characters of value, out of the common path of Check.
[[gnu::noinline]] void AssignLeading(std::string& main, const std::string& value, size_t kept) {
  main.assign(value, 0, kept);
}

}  // namespace

void MyNumber::Check(int32_t Digit) {
  if (Value.empty()) {
    Value.assign(1, '0');
    return;
  }
  const size_t d = Digit < 0 ? 0 : static_cast<size_t>(Digit);
  const size_t kept = std::min(Value.size(), d);
  // The leading digits seldom change between two calls: Main is written only when they do.
  // (Compared here, not by the library: Main is a few characters.)
  bool same = Main.size() == kept;
  for (size_t k = 0; same && k < kept; ++k) same = Main[k] == Value[k];
  if (!same) AssignLeading(Main, Value, kept);
  Sub = static_cast<int32_t>(Value.size() - kept);
}

size_t MyNumber::ShowTo(char (&out)[kShowSize]) const {
  const size_t n = Value.size();
  if (n == 0) return 0;
  // "d.dd^E" and the exponent (one or two digits written here, longer ones by the library).
  out[0] = Value[0];
  out[1] = '.';
  out[2] = n >= 2 ? Value[1] : '0';
  out[3] = n >= 3 ? Value[2] : '0';
  out[4] = '^';
  out[5] = 'E';
  const size_t e = n - 1;
  if (e < 10) {
    out[6] = static_cast<char>('0' + e);
    return 7;
  }
  if (e < 100) {
    out[6] = static_cast<char>('0' + e / 10);
    out[7] = static_cast<char>('0' + e % 10);
    return 8;
  }
  return static_cast<size_t>(std::to_chars(out + 6, out + kShowSize, e).ptr - out);
}

bool MyNumber::ShowReads(std::string_view t) const {
  const size_t n = Value.size();
  if (n == 0) return t.empty();
  const size_t e = n - 1;
  if (e >= 100) {
    char shown[kShowSize];
    return t == std::string_view(shown, ShowTo(shown));
  }
  // Character by character against what ShowTo writes.
  if (t.size() != (e < 10 ? 7u : 8u)) return false;
  bool same = t[0] == Value[0] && t[1] == '.' && t[2] == (n >= 2 ? Value[1] : '0') &&
              t[3] == (n >= 3 ? Value[2] : '0') && t[4] == '^' && t[5] == 'E';
  if (e < 10) return same && t[6] == static_cast<char>('0' + e);
  return same && t[6] == static_cast<char>('0' + e / 10) && t[7] == static_cast<char>('0' + e % 10);
}

std::string MyNumber::Show() const {
  char buf[kShowSize];
  return std::string(buf, ShowTo(buf));
}
