// Counts every allocation of the program it is linked into (it replaces
// every form of the global operator new and delete), so a benchmark or a
// test can show how many a cycle makes.
#pragma once

long long allocations_so_far();
