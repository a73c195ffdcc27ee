#pragma once
// Everything in which the two programs differ, side by side. Each program
// picks one Edition and hands its values to the engine; the engine never asks
// which program it is running in.

#include <cstdint>

namespace korvante {

// Last written digit of a number field.
enum class Rounding {
  TiesToEven,       // korvante3: nearest to the exact decimal value of the double
  HalfUpExpansion,  // korvante-qx: half up on an 18-digit expansion made in double arithmetic
};

// Text of NaN and infinity in a number field.
enum class NonFinite {
  Words,  // korvante3: " NaN", " Infinity", " -Infinity", left in the field
  Short,  // korvante-qx: "nan", "-nan", "inf", "-inf", right-justified
};

// Conventions of free-format output records.
enum class FreeLayout {
  First,   // blank only before a leading text; 24-column doubles; empty record is one blank
  Second,  // blank before every record; separating blanks; 25-column doubles; empty record is empty
};

struct OutputStyle {
  Rounding rounding;
  NonFinite non_finite;
  FreeLayout free;
};

// Text rules of the settings group reader.
enum class GroupRules { First, Second };

// Input profile of the free-format records and line skips of the listing.
enum class InputProfile { First, Second };

// How lines reach the operating system.
enum class Emission {
  Immediate,  // one write per complete line, on every stream and file
  Buffered,   // buffered streams; a fatal run-time error loses what they hold
};

// Exit status of a fatal run-time error.
enum class FatalStatus {
  ErrorNumber,  // the error's own number
  One,          // always 1
};

struct Edition {
  const char* program;  // name used in diagnostics
  const char* banner;
  OutputStyle output;
  GroupRules group_rules;
  InputProfile input;
  Emission emission;
  FatalStatus fatal_status;
  bool delete_failure_is_fatal;  // a file that cannot be removed on the fatal-error path
  double evtocm;  // wavenumbers per eV in the empirical line width
  double wcoef;   // 7.5 / evtocm, in the form in which the program holds it
};

inline constexpr Edition kKorvante3{
    .program = "korvante3",
    .banner = " K O R V A N T E",
    .output = {Rounding::TiesToEven, NonFinite::Words, FreeLayout::First},
    .group_rules = GroupRules::First,
    .input = InputProfile::First,
    .emission = Emission::Immediate,
    .fatal_status = FatalStatus::ErrorNumber,
    .delete_failure_is_fatal = true,
    .evtocm = 8065.48,
    // 7.5 times the double nearest 1/8065.48, rounded: one ulp above the
    // double nearest 7.5/8065.48. A quotient formed at run time would differ.
    .wcoef = 0.0009298888596834908,
};

inline constexpr Edition kKorvanteQx{
    .program = "korvante-qx",
    .banner = " K O R V A N T E - QX",
    .output = {Rounding::HalfUpExpansion, NonFinite::Short, FreeLayout::Second},
    .group_rules = GroupRules::Second,
    .input = InputProfile::Second,
    .emission = Emission::Buffered,
    .fatal_status = FatalStatus::One,
    .delete_failure_is_fatal = false,
    .evtocm = 8066.0,
    .wcoef = 0.0009298289114802877,
};

}  // namespace korvante
