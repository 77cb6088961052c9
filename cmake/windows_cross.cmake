# The three programs cross-built for 64-bit Windows with MinGW-w64, windows and
# command line, with the window tests, for the test runs under Wine (tests/cli,
# tests/gui) and the Windows packages. wxWidgets for Windows comes from
# scripts/build-wxmsw.sh, which builds it once per machine into a cache outside
# the build tree. Left out when MinGW-w64 or Wine is missing; with
# QUORVEL_WINDOWS_GUI=OFF only the command line is cross-built.
set(QUORVEL_WINDOWS_DIR "")
option(QUORVEL_WINDOWS_GUI "Cross-build the window mode for Windows too, with its tests and packages (builds wxWidgets for Windows once)" ON)
if(QUORVEL_WINE_TESTS AND NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  find_program(QUORVEL_MINGW_CXX x86_64-w64-mingw32-g++-posix)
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
    set(windows_targets ${QUORVEL_PROGRAM_NAMES})
    set(windows_byproducts "")
    foreach(program ${QUORVEL_PROGRAM_NAMES})
      list(APPEND windows_byproducts ${QUORVEL_WINDOWS_DIR}/${program}.exe)
    endforeach()
    set(windows_gui -DQUORVEL_GUI=OFF -DQUORVEL_TESTS=OFF)
    set(windows_depends "")
    set(QUORVEL_WINDOWS_HAS_GUI OFF)
    if(QUORVEL_WINDOWS_GUI)
      execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-wxmsw.sh --print-prefix
                      OUTPUT_VARIABLE QUORVEL_WXMSW_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                      RESULT_VARIABLE wxmsw_result)
      if(wxmsw_result EQUAL 0 AND QUORVEL_WXMSW_PREFIX)
        set(QUORVEL_WINDOWS_HAS_GUI ON)
        cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
        # Costs nothing once the cache holds the build.
        add_custom_target(quorvel_wxmsw
          COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-wxmsw.sh -j${cores}
          COMMENT "wxWidgets for Windows (cached in ${QUORVEL_WXMSW_PREFIX})"
          USES_TERMINAL VERBATIM)
        set(windows_depends DEPENDS quorvel_wxmsw)
        set(windows_gui -DQUORVEL_GUI=ON -DQUORVEL_TESTS=ON
                        -DwxWidgets_CONFIG_EXECUTABLE=${QUORVEL_WXMSW_PREFIX}/bin/wx-config)
        list(APPEND windows_targets gui_window_tests gui_variant_tests_v1 gui_variant_tests_v4 window_probe
                                    replay_load_tests_v0)
        # The setup and the zip (dist/windows), built and tested when NSIS is there.
        find_program(QUORVEL_MAKENSIS makensis)
        if(QUORVEL_MAKENSIS)
          list(APPEND windows_targets windows_package)
          list(APPEND windows_byproducts ${QUORVEL_WINDOWS_DIR}/Quorvel-${PROJECT_VERSION}-setup.exe)
        else()
          message(STATUS "Windows packages: not built (needs makensis, Debian package nsis)")
        endif()
        list(APPEND windows_byproducts ${QUORVEL_WINDOWS_DIR}/tests/gui/gui_window_tests.exe
                                       ${QUORVEL_WINDOWS_DIR}/tests/gui/gui_variant_tests_v1.exe
                                       ${QUORVEL_WINDOWS_DIR}/tests/gui/gui_variant_tests_v4.exe
                                       ${QUORVEL_WINDOWS_DIR}/tests/replay/replay_load_tests_v0.exe)
      else()
        message(STATUS "Windows window mode: not built (scripts/build-wxmsw.sh --print-prefix failed)")
      endif()
    endif()
    # libdeflate for Windows from Debian's source package, the version the
    # Linux build links (scripts/build-libdeflate-mingw.sh, cached like wxMSW),
    # so both builds write the same bytes.
    set(windows_deflate -DQUORVEL_LIBDEFLATE=OFF)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-libdeflate-mingw.sh --print-prefix
                    OUTPUT_VARIABLE QUORVEL_DEFLATE_MINGW_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE deflate_result)
    if(deflate_result EQUAL 0 AND QUORVEL_DEFLATE_MINGW_PREFIX AND QUORVEL_HAVE_LIBDEFLATE)
      add_custom_target(quorvel_deflate_mingw
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-libdeflate-mingw.sh
        COMMENT "libdeflate for Windows (cached in ${QUORVEL_DEFLATE_MINGW_PREFIX})"
        USES_TERMINAL VERBATIM)
      if(windows_depends)
        list(APPEND windows_depends quorvel_deflate_mingw)
      else()
        set(windows_depends DEPENDS quorvel_deflate_mingw)
      endif()
      set(windows_deflate -DQUORVEL_LIBDEFLATE=ON -DQUORVEL_LIBDEFLATE_ROOT=${QUORVEL_DEFLATE_MINGW_PREFIX})
      set(QUORVEL_WINDOWS_HAS_LIBDEFLATE ON)
    else()
      message(STATUS "Windows build: zlib alone (scripts/build-libdeflate-mingw.sh --print-prefix failed, or no libdeflate here)")
      set(QUORVEL_WINDOWS_HAS_LIBDEFLATE OFF)
    endif()
    # ISA-L for Windows the same way (scripts/build-isal-mingw.sh), so the
    # window inflates a large replay in pieces as fast as on Linux.
    set(windows_isal -DQUORVEL_ISAL=OFF)
    execute_process(COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-isal-mingw.sh --print-prefix
                    OUTPUT_VARIABLE QUORVEL_ISAL_MINGW_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE isal_result)
    find_program(QUORVEL_NASM nasm)
    if(isal_result EQUAL 0 AND QUORVEL_ISAL_MINGW_PREFIX AND QUORVEL_HAVE_ISAL AND QUORVEL_NASM)
      add_custom_target(quorvel_isal_mingw
        COMMAND bash ${PROJECT_SOURCE_DIR}/scripts/build-isal-mingw.sh
        COMMENT "ISA-L for Windows (cached in ${QUORVEL_ISAL_MINGW_PREFIX})"
        USES_TERMINAL VERBATIM)
      if(windows_depends)
        list(APPEND windows_depends quorvel_isal_mingw)
      else()
        set(windows_depends DEPENDS quorvel_isal_mingw)
      endif()
      set(windows_isal -DQUORVEL_ISAL=ON -DQUORVEL_ISAL_ROOT=${QUORVEL_ISAL_MINGW_PREFIX})
      set(QUORVEL_WINDOWS_HAS_ISAL ON)
    else()
      message(STATUS "Windows build: no ISA-L (needs nasm and libisal-dev; scripts/build-isal-mingw.sh --print-prefix)")
      set(QUORVEL_WINDOWS_HAS_ISAL OFF)
    endif()
    ExternalProject_Add(quorvel_windows
      SOURCE_DIR ${PROJECT_SOURCE_DIR}
      BINARY_DIR ${QUORVEL_WINDOWS_DIR}
      ${windows_depends}
      CMAKE_ARGS
        -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake
        -DCMAKE_BUILD_TYPE=Release ${windows_gui} -DQUORVEL_BENCH=OFF
        ${windows_deflate} ${windows_isal} ${launcher}
      BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target ${windows_targets}
      INSTALL_COMMAND ""
      BUILD_ALWAYS ON
      BUILD_BYPRODUCTS ${windows_byproducts})
    message(STATUS "Windows build under Wine: tested (${QUORVEL_WINE64}), windows: ${QUORVEL_WINDOWS_HAS_GUI}")
  else()
    message(STATUS "Windows build under Wine: not tested (needs x86_64-w64-mingw32-g++-posix and wine64)")
  endif()
endif()
