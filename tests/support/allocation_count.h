// Counts every allocation of the program it is linked into (it replaces
// the global operator new), so a benchmark or a test can show how many a
// cycle makes.
#pragma once

long long allocations_so_far();
