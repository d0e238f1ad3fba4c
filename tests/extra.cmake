# Included by tests/CMakeLists.txt.

# The reliability tests replay every input kept in fuzz-corpus/ (the fuzzers' seeds and
# every input that once found a fault) through the fuzz checks, in every build; they
# save through a helper process that they kill (reliability/helper/).
if(TARGET test_reliability)
  add_executable(save_helper ${CMAKE_CURRENT_SOURCE_DIR}/reliability/helper/save_helper.cpp)
  target_link_libraries(save_helper PRIVATE kokoelmo_rules)
  target_include_directories(save_helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/reliability)
  add_executable(recovery_helper ${CMAKE_CURRENT_SOURCE_DIR}/reliability/helper/recovery_helper.cpp)
  target_link_libraries(recovery_helper PRIVATE kokoelmo_app)
  target_include_directories(recovery_helper PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  add_dependencies(test_reliability save_helper recovery_helper)
  target_compile_definitions(test_reliability PRIVATE
    KOKOELMO_FUZZ_CORPUS="${CMAKE_CURRENT_SOURCE_DIR}/fuzz-corpus"
    KOKOELMO_SAVE_HELPER="$<TARGET_FILE:save_helper>"
    KOKOELMO_RECOVERY_HELPER="$<TARGET_FILE:recovery_helper>")
endif()

# The screen-reader tests run on their own: Qt's accessibility layer keeps some of the
# interfaces it makes for table cells until the process ends, which the sanitizer
# build's leak check would report; every other sanitizer stays on for them, and the rest
# of the window's tests keep the leak check.
if(TEST ui)
  set_tests_properties(ui PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
                       TIMEOUT 900)
  add_test(NAME ui_accessibility COMMAND test_ui --gtest_filter=Accessibility.*)
  set_tests_properties(ui_accessibility PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0" TIMEOUT 300)
endif()

# In the sanitizer build, the leak check at the end of the import tests now and then
# crashes its own tracer ("Tracer caught signal 11") while the office bridge's threads
# wind down; the other sanitizers stay on there, and every other test checks leaks.
if(TEST import)
  set_tests_properties(import PROPERTIES
    ENVIRONMENT_MODIFICATION "ASAN_OPTIONS=string_append::detect_leaks=0")
endif()

# libFuzzer targets for the readers of outside bytes, one per reader; what each must hold
# for any input is in fuzz/checks.h. Configure a separate build folder with
# CC=clang CXX=clang++ -DKOKOELMO_FUZZ=ON and build the fuzz_* targets; test.sh does, and
# runs each briefly over its corpus as the CTest fuzz_<name>. A long campaign, which
# keeps its counts and the inputs it finds from run to run:
#   tests/fuzz/campaign.sh build-fuzz LOG_FOLDER [target...]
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
    ${src}/platform/safefiles.h ${src}/platform/safefiles.cpp
    ${src}/files/filebytes.h ${src}/files/filebytes.cpp
    ${src}/files/catalogueformat.h ${src}/files/catalogueformat.cpp
    ${src}/files/tsvfile.h ${src}/files/tsvfile.cpp
    ${src}/files/worksheet.h ${src}/files/worksheet.cpp
    ${src}/files/worksheetreader.h ${src}/files/worksheetreader.cpp
    ${src}/files/textfile.h ${src}/files/textfile.cpp
    ${src}/files/sheetcells.h ${src}/files/sheetcells.cpp
    ${src}/files/zipxml.h ${src}/files/zipxml.cpp
    ${src}/files/xlsxfile.h ${src}/files/xlsxfile.cpp
    ${src}/files/odsfile.h ${src}/files/odsfile.cpp
    ${src}/files/csvfile.h ${src}/files/csvfile.cpp
    ${src}/settings/appfolder.h ${src}/settings/appfolder.cpp
    ${src}/settings/settingsfile.h ${src}/settings/settingsfile.cpp
    ${src}/settings/filelist.h ${src}/settings/filelist.cpp
    ${src}/pictures/jpegimage.h ${src}/pictures/jpegimage.cpp
    ${src}/pictures/picturebox.h ${src}/pictures/picturebox.cpp
    ${src}/pictures/thumbnails.h ${src}/pictures/thumbnails.cpp)
  target_include_directories(kokoelmo_fuzzlib PUBLIC ${src})
  target_link_libraries(kokoelmo_fuzzlib PUBLIC Qt6::Core Qt6::Gui JPEG::JPEG PkgConfig::EXIF ZLIB::ZLIB
                                               PkgConfig::XLSXWRITER PkgConfig::LIBZIP
                                               PkgConfig::EXPAT)
  target_compile_options(kokoelmo_fuzzlib PUBLIC ${fuzz_flags})
  target_link_options(kokoelmo_fuzzlib PUBLIC -fsanitize=address,undefined)
  # The limits of every run: no single allocation over 64 MiB (256 MiB for pictures,
  # whose decoded pixels alone may take 64, and for the spreadsheets, whose packages
  # may inflate to hundreds), inputs under 1 MiB, one second an input.
  set(fuzz_limits -max_len=1048576 -timeout=1)
  set(big_inputs jpeg xlsx ods csv)
  foreach(name worksheet worksheet_head num settings filelist jpeg xlsx ods csv)
    set(malloc_limit 64)
    if(name IN_LIST big_inputs)
      set(malloc_limit 256)
    endif()
    add_executable(fuzz_${name} ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_${name}.cpp)
    target_link_libraries(fuzz_${name} PRIVATE kokoelmo_fuzzlib)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
    # Every kept input first, then ten seconds of new ones; what the run finds goes to
    # a fresh folder in the build tree, never into the kept corpus.
    add_test(NAME fuzz_${name}
             COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/run.sh
                     ${CMAKE_CURRENT_BINARY_DIR}/fuzz-new/${name}
                     ${CMAKE_CURRENT_SOURCE_DIR}/fuzz-corpus/${name} $<TARGET_FILE:fuzz_${name}>
                     ${fuzz_limits} -malloc_limit_mb=${malloc_limit}
                     -max_total_time=10 -print_final_stats=1
                     -artifact_prefix=${CMAKE_CURRENT_BINARY_DIR}/fuzz-new/${name}-)
    set_tests_properties(fuzz_${name} PROPERTIES TIMEOUT 120)
  endforeach()
endif()

# Ranges through the system clipboard between the main window and the real LibreOffice
# Calc on a virtual X screen, with xclip as the clipboard's other end.
find_program(CLIPBOARD_XVFB Xvfb)
find_program(CLIPBOARD_XCLIP xclip)
find_program(CLIPBOARD_SOFFICE soffice)
add_executable(clipboard_helper ${CMAKE_CURRENT_SOURCE_DIR}/officeclipboard/clipboard_helper.cpp)
target_link_libraries(clipboard_helper PRIVATE kokoelmo_app)
if(CLIPBOARD_XVFB AND CLIPBOARD_XCLIP AND CLIPBOARD_SOFFICE)
  add_test(NAME clipboard_office
           COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/officeclipboard/roundtrip.sh
                   $<TARGET_FILE:clipboard_helper>)
  set_tests_properties(clipboard_office PROPERTIES TIMEOUT 300 RUN_SERIAL TRUE)
endif()
