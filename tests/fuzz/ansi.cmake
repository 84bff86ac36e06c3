lantern_add_fuzzer(ansi SOURCE ansi.cpp LIBS lantern_ansi)
