/* Added to the link of every Windows module. Its entry point is its own
   entry routine, which runs nothing else, so nothing may wait to be run at
   load: no static constructors (between the -1 and 0 words of the
   constructor list) and no C or C++ initialiser tables. The module's own
   objects are looked at before the link and named
   (gauge_module_constructors.cmake); these catch what a library brings. */
ASSERT(___DTOR_LIST__ - ___CTOR_LIST__ == 8,
       "a module has a static constructor; nothing would run it: make the object constant-initialised")
ASSERT(___crt_xc_end__ == ___crt_xc_start__ && ___crt_xi_end__ == ___crt_xi_start__,
       "a module has a C or C++ initialiser; nothing would run it")
