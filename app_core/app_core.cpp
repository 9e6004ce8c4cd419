// app_core is the union of the core and ui libraries, linked whole; CMake wants one source of its own.
