// Our FSSound.dll: an exception nobody catches ends the process without
// the C++ library's verbose report. A library has no console to print it
// on, and the report's name demangler would bring the compiler's printf
// and its floating-point formatting along, whose x87 arithmetic follows
// the precision control of whatever process loaded the library.
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
