# The CUPS driver: the PPD files made from one template (cups/printer.ppd.in).
set(PIXSPOOL_PPD_DIR ${CMAKE_BINARY_DIR}/cups)
if(PROJECT_VERSION)
  set(PPD_VERSION ${PROJECT_VERSION})
else()
  set(PPD_VERSION 1.0)
endif()
file(READ ${CMAKE_SOURCE_DIR}/cups/correction.ppd.in PIXSPOOL_EPSON_OPTIONS)

# pixspool_ppd(FILE MAKER PRODUCT MODEL PRINTER STREAM DPI_ACROSS OPTIONS): DPI_ACROSS by 72 down.
function(pixspool_ppd file maker product model printer stream across options)
  set(PROJECT_VERSION ${PPD_VERSION})
  string(TOUPPER ${file} PPD_PCFILE)
  set(PPD_MAKER ${maker})
  set(PPD_PRODUCT ${product})
  set(PPD_MODEL ${model})
  set(PPD_PRINTER ${printer})
  set(PPD_STREAM ${stream})
  set(PPD_PRINTER_OPTIONS "${options}")
  if(printer STREQUAL "epson")
    set(PPD_CONDENSED_PITCH 17)
  else()
    set(PPD_CONDENSED_PITCH 16.5)
  endif()
  set(PPD_RESOLUTION ${across}x72)
  set(PPD_RESOLUTION_TEXT "${across} x 72")
  set(PPD_RESOLUTION_PAIR "${across} 72")
  configure_file(${CMAKE_SOURCE_DIR}/cups/printer.ppd.in ${PIXSPOOL_PPD_DIR}/${file} @ONLY)
endfunction()
pixspool_ppd(pixla50.ppd DEC LA50 "DEC LA50" la50 "DEC Sixel, 2/1 aspect" 144 "")
pixspool_ppd(pixla100.ppd DEC LA100 "DEC LA100" la100 "DEC Sixel, 2.5/1 aspect" 180 "")
pixspool_ppd(pixeps9.ppd Epson "9-pin" "Epson 9-pin" epson "Epson ESC L bit images" 120
             "${PIXSPOOL_EPSON_OPTIONS}")

# The filter, imagetopixprint: pixprint's conversion behind CUPS's filter interface. It needs
# the CUPS library (Debian's libcups2-dev); without it, only the PPD files are made.
find_package(Cups)
if(CUPS_FOUND)
  add_library(pixspool_cups_lib STATIC ${CMAKE_SOURCE_DIR}/src/cups/job_settings.cpp
                                     ${CMAKE_SOURCE_DIR}/src/cups/filter_job.cpp
                                     ${CMAKE_SOURCE_DIR}/src/cups/raster_pages.cpp)
  target_link_libraries(pixspool_cups_lib PUBLIC pixspool_conversion Cups::Cups)
  pixspool_check_includes(cups conversion)
  add_executable(imagetopixprint ${CMAKE_SOURCE_DIR}/src/cups/filter_main.cpp)
  target_link_libraries(imagetopixprint PRIVATE pixspool_cups_lib)
  # rastertopixprint: CUPS raster pages (documents through CUPS's rasterisers) to page streams.
  add_executable(rastertopixprint ${CMAKE_SOURCE_DIR}/src/cups/raster_filter_main.cpp)
  target_link_libraries(rastertopixprint PRIVATE pixspool_cups_lib)
  # texttopixprint: plain text in the printer's own characters.
  add_executable(texttopixprint ${CMAKE_SOURCE_DIR}/src/cups/text_filter_main.cpp)
  target_link_libraries(texttopixprint PRIVATE pixspool_cups_lib)
  # CUPS runs filters from its own program directory (cups-config --serverbin, under /usr): the
  # filters go there under the prefix /usr, and to lib/cups/filter under any other prefix (given
  # at configure or at install time), so that an install never writes outside its prefix.
  find_program(PIXSPOOL_CUPS_CONFIG cups-config)
  set(serverbin /usr/lib/cups)
  if(PIXSPOOL_CUPS_CONFIG)
    execute_process(COMMAND ${PIXSPOOL_CUPS_CONFIG} --serverbin OUTPUT_VARIABLE serverbin
                    OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  set(filter_dir lib/cups/filter)
  if(serverbin MATCHES "^/usr/(.+)$")
    set(filter_dir ${CMAKE_MATCH_1}/filter)
  endif()
  install(CODE "set(pixspool_filter_dir lib/cups/filter)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(pixspool_filter_dir ${filter_dir})
    endif()")
  install(TARGETS imagetopixprint rastertopixprint texttopixprint
          RUNTIME DESTINATION \${pixspool_filter_dir})
else()
  message(STATUS "CUPS library not found: the CUPS filter is not built")
endif()

if(TARGET cups_tests)
  target_link_libraries(cups_tests PRIVATE pixspool_cups_lib)
  target_compile_definitions(cups_tests PRIVATE PIXSPOOL_PPD_DIR="${PIXSPOOL_PPD_DIR}"
                             PIXSPOOL_FILTER="$<TARGET_FILE:imagetopixprint>"
                             PIXSPOOL_RASTER_FILTER="$<TARGET_FILE:rastertopixprint>"
                             PIXSPOOL_TEXT_FILTER="$<TARGET_FILE:texttopixprint>")
  add_dependencies(cups_tests imagetopixprint rastertopixprint texttopixprint)
endif()

# CUPS finds driver PPDs under <prefix>/share/ppd (for /usr and /usr/local alike).
install(FILES ${PIXSPOOL_PPD_DIR}/pixla50.ppd ${PIXSPOOL_PPD_DIR}/pixla100.ppd
              ${PIXSPOOL_PPD_DIR}/pixeps9.ppd
        DESTINATION ${CMAKE_INSTALL_DATADIR}/ppd/pixspool)

# An install stays inside its prefix.
if(BUILD_TESTING)
  add_test(NAME install_prefix COMMAND ${CMAKE_SOURCE_DIR}/tests/package/install_prefix_test.sh
           ${CMAKE_BINARY_DIR})
endif()

# The page benchmark reads CUPS raster through the raster filter's module.
if(TARGET pixspool_bench AND TARGET pixspool_cups_lib)
  target_link_libraries(pixspool_bench PRIVATE pixspool_cups_lib)
endif()
