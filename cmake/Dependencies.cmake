# Libraries from Debian 12 (installed by tools/install-deps).
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(Qt6 6.4 REQUIRED COMPONENTS Core Gui Widgets PrintSupport Network)
# Qt's keyword macros (slots, signals, emit) would rewrite the program's own names where a batch of the
# unity build puts a Qt header before them.
add_compile_definitions(QT_NO_KEYWORDS)
find_package(TIFF REQUIRED)
find_package(EXPAT REQUIRED)
pkg_check_modules(ALSA REQUIRED IMPORTED_TARGET alsa)
pkg_check_modules(FLUIDSYNTH REQUIRED IMPORTED_TARGET fluidsynth)
pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(SANE REQUIRED IMPORTED_TARGET sane-backends)
pkg_check_modules(POPPLER_CPP REQUIRED IMPORTED_TARGET poppler-cpp)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)

if(VELMORA_TESTS OR VELMORA_BENCHMARKS)
    find_package(GTest REQUIRED)
endif()
if(VELMORA_BENCHMARKS)
    find_package(benchmark REQUIRED)
endif()
