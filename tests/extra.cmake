# Included by tests/CMakeLists.txt.

# The file tests read their fixtures (spreadsheets saved by other programs, inputs that
# once made a reader fail) from the source tree.
if(TARGET test_files)
  target_compile_definitions(test_files PRIVATE
    KOKOELMO_FILES_DATA="${CMAKE_CURRENT_SOURCE_DIR}/files/data")
endif()

# libFuzzer targets for the readers of outside bytes. Configure a separate build folder
# with CC=clang CXX=clang++ -DKOKOELMO_FUZZ=ON and build fuzz_worksheet and fuzz_num.
# The readers and the grid are compiled again here with the sanitizers, so that the
# fuzzer sees (and checks) the code it feeds.
if(KOKOELMO_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "KOKOELMO_FUZZ needs clang (CC=clang CXX=clang++)")
  endif()
  set(fuzz_flags -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined
                 -fno-omit-frame-pointer)
  set(src ${PROJECT_SOURCE_DIR}/src)
  add_library(kokoelmo_fuzzlib STATIC
    ${src}/platform/gridmodel.h ${src}/platform/gridmodel.cpp
    ${src}/platform/convert.h ${src}/platform/convert.cpp
    ${src}/files/filebytes.h ${src}/files/filebytes.cpp
    ${src}/files/tsvfile.h ${src}/files/tsvfile.cpp
    ${src}/files/worksheet.h ${src}/files/worksheet.cpp
    ${src}/files/worksheetreader.h ${src}/files/worksheetreader.cpp)
  target_include_directories(kokoelmo_fuzzlib PUBLIC ${src})
  target_link_libraries(kokoelmo_fuzzlib PUBLIC Qt6::Core Qt6::Gui)
  target_compile_options(kokoelmo_fuzzlib PUBLIC ${fuzz_flags})
  target_link_options(kokoelmo_fuzzlib PUBLIC -fsanitize=address,undefined)
  foreach(name worksheet num)
    add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
    target_link_libraries(fuzz_${name} PRIVATE kokoelmo_fuzzlib)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  endforeach()
endif()
