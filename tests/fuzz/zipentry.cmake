find_package(PkgConfig REQUIRED)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
find_package(ZLIB REQUIRED)
lantern_add_fuzzer(zipentry SOURCE zipentry.cpp LIBS lantern_archive_members PkgConfig::MINIZIP ZLIB::ZLIB)
