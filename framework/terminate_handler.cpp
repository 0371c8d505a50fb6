// Windows modules: an exception nobody catches ends the process without
// the C++ library's verbose report. A module has no console to print it
// on, and the report's name demangler would bring the C library's
// floating-point formatting along, whose x87 arithmetic follows the
// precision control of whatever process loaded the module.
#if defined(_WIN32)
#include <cstdlib>

namespace __gnu_cxx {
void __verbose_terminate_handler() { std::abort(); }
}  // namespace __gnu_cxx
#endif
