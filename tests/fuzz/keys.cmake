lantern_add_fuzzer(keys SOURCE keys.cpp LIBS lantern_terminal lantern_display)
