lantern_add_fuzzer(issuefile SOURCE issuefile.cpp LIBS lantern_issuefile)
