// The three functions of the maths library that the launcher's static parts
// refer to: the XML library's unused XPath engine calls fmod, and the C++
// runtime's floating-point parser refers to fegetround and fesetround in
// a function that the link drops. Defined here, in the executable, they leave
// the maths library unloaded, which every command would otherwise pay for
// (one more library to open, map and relocate). The results are those of
// the C library: fmod is exact, and the rounding mode is that of SSE
// arithmetic, set in the x87 unit as well.
#if defined(__x86_64__) && defined(__linux__)

#include <cerrno>
#include <cfenv>
#include <cmath>

extern "C" double fmod(double x, double y) noexcept {
  if ((std::isinf(x) || y == 0) && !std::isnan(x) && !std::isnan(y)) errno = EDOM;
  long double remainder = x;
  // The x87 partial remainder is exact; it is done when the C2 flag is clear.
  asm("1:\n\tfprem\n\tfnstsw %%ax\n\ttestw $0x400, %%ax\n\tjnz 1b"
      : "+t"(remainder)
      : "u"(static_cast<long double>(y))
      : "ax", "cc");
  return static_cast<double>(remainder);
}

namespace {
constexpr int kRoundingBits = FE_TONEAREST | FE_DOWNWARD | FE_UPWARD | FE_TOWARDZERO;
constexpr int kMxcsrShift = 3;  // the rounding bits stand 3 places higher in MXCSR than in the x87 control word
}  // namespace

extern "C" int fegetround() noexcept {
  unsigned int csr = 0;
  asm volatile("stmxcsr %0" : "=m"(csr));
  return static_cast<int>(csr >> kMxcsrShift) & kRoundingBits;
}

extern "C" int fesetround(int mode) noexcept {
  if ((mode & ~kRoundingBits) != 0) return 1;
  unsigned short control = 0;
  asm volatile("fnstcw %0" : "=m"(control));
  control = static_cast<unsigned short>((control & ~kRoundingBits) | mode);
  asm volatile("fldcw %0" : : "m"(control));
  unsigned int csr = 0;
  asm volatile("stmxcsr %0" : "=m"(csr));
  csr = (csr & ~(static_cast<unsigned int>(kRoundingBits) << kMxcsrShift)) |
        (static_cast<unsigned int>(mode) << kMxcsrShift);
  asm volatile("ldmxcsr %0" : : "m"(csr));
  return 0;
}

#endif
