// korvante3's exponential against long double expl on many millions of
// arguments, the subnormal results included: prints the count, the worst
// error in units of the last place and where it lies, and how often the
// result is not the correctly rounded one.
//
// usage: exp_check [MILLIONS]

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

#include "fast_exp.h"

int main(int argc, char** argv) {
  const long millions = argc > 1 ? std::atol(argv[1]) : 100;
  std::mt19937_64 random(2026);
  std::uniform_real_distribution<double> whole(-746.0, 709.8), subnormal(-745.2, -708.4), small(-1.0, 1.0);
  long count = 0, not_nearest = 0, failures = 0;
  double worst = 0.0, worst_at = 0.0;
  auto check = [&](double x) {
    const double got = korvante::fast_exp(x);
    const long double reference = expl(static_cast<long double>(x));
    const double nearest = static_cast<double>(reference);
    ++count;
    if (std::isinf(nearest) || std::isnan(reference)) {
      failures += !(got == nearest || (std::isnan(got) && std::isnan(reference)) || got == std::numeric_limits<double>::max());
      return;
    }
    int exponent = 0;
    std::frexp(nearest, &exponent);
    const long double ulp = nearest < std::numeric_limits<double>::min() ? 0x1p-1074L : std::ldexp(1.0L, exponent - 53);
    const double error = static_cast<double>(std::abs(static_cast<long double>(got) - reference) / ulp);
    if (error > worst) worst = error, worst_at = x;
    failures += error >= 1.0;
    not_nearest += got != nearest;
  };
  for (long i = 0; i < millions * 250000; ++i) {
    check(whole(random));
    check(subnormal(random));
    check(small(random));
    check(std::bit_cast<double>(random()));  // any bit pattern
  }
  std::printf("arguments %ld, worst error %.4f ulp at %a, not correctly rounded %ld, errors of 1 ulp or more %ld\n",
              count, worst, worst_at, not_nearest, failures);
  return failures == 0 ? 0 : 1;
}
