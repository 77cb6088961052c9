# The command line cross-built for 64-bit Windows with MinGW-w64, for the test
# run under Wine (tests/cli). Left out when either tool is missing.
set(QUORVEL_WINDOWS_DIR "")
if(QUORVEL_WINE_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_program(QUORVEL_MINGW_CXX x86_64-w64-mingw32-g++)
  # Debian's wine64 package keeps the loader out of PATH.
  find_program(QUORVEL_WINE64 NAMES wine64 HINTS /usr/lib/wine)
  find_program(QUORVEL_WINESERVER NAMES wineserver64 wineserver HINTS /usr/lib/wine)
  if(QUORVEL_MINGW_CXX AND QUORVEL_WINE64 AND QUORVEL_WINESERVER)
    include(ExternalProject)
    set(QUORVEL_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows)
    set(launcher "")
    if(CMAKE_CXX_COMPILER_LAUNCHER)
      set(launcher -DCMAKE_CXX_COMPILER_LAUNCHER=${CMAKE_CXX_COMPILER_LAUNCHER}
                   -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
    endif()
    ExternalProject_Add(quorvel_windows
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${QUORVEL_WINDOWS_DIR}
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF -DQUORVEL_BENCH=OFF
        -DQUORVEL_LIBDEFLATE=OFF ${launcher}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target quorvel quorvel-gsc
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${QUORVEL_WINDOWS_DIR}/quorvel.exe ${QUORVEL_WINDOWS_DIR}/quorvel-gsc.exe)
    message(STATUS "Windows command line under Wine: tested (${QUORVEL_WINE64})")
  else()
    message(STATUS "Windows command line under Wine: not tested (needs x86_64-w64-mingw32-g++ and wine64)")
  endif()
endif()
