# The rooms of src/, bottom up: one static library each, pixspool_ROOM, linking only the rooms
# below it; the configuration fails when a file includes a room its own does not reach.

# The rooms a room reaches: itself and, through the rooms it links, every room below those.
function(pixspool_check_includes name)
  set(reach ${name})
  foreach(dep ${ARGN})
    get_property(below GLOBAL PROPERTY PIXSPOOL_REACH_${dep})
    list(APPEND reach ${dep} ${below})
  endforeach()
  list(REMOVE_DUPLICATES reach)
  set_property(GLOBAL PROPERTY PIXSPOOL_REACH_${name} ${reach})
  file(GLOB files ${CMAKE_SOURCE_DIR}/src/${name}/*.h ${CMAKE_SOURCE_DIR}/src/${name}/*.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${files})
  foreach(file ${files})
    file(STRINGS ${file} includes REGEX "^#include \"[a-z_]+/")
    foreach(line ${includes})
      string(REGEX REPLACE "^#include \"([a-z_]+)/.*" "\\1" room "${line}")
      if(NOT room IN_LIST reach)
        message(FATAL_ERROR "${file} includes src/${room}/, a room that src/${name} does not link")
      endif()
    endforeach()
  endforeach()
endfunction()

# pixspool_room(NAME [DEPS room...] [LIBS library...] SOURCES file...): the library of src/NAME.
function(pixspool_room name)
  cmake_parse_arguments(room "" "" "DEPS;LIBS;SOURCES" ${ARGN})
  add_library(pixspool_${name} STATIC ${room_SOURCES})
  target_include_directories(pixspool_${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_include_directories(pixspool_${name} PRIVATE ${JPEG_INCLUDE_DIRS} ${GIF_INCLUDE_DIRS})
  foreach(dep ${room_DEPS})
    target_link_libraries(pixspool_${name} PUBLIC pixspool_${dep})
  endforeach()
  target_link_libraries(pixspool_${name} PUBLIC ${room_LIBS})
  pixspool_check_includes(${name} ${room_DEPS})
endfunction()

# The rooms, bottom up. Every source is named here: a new one is added to its room's list.
pixspool_room(platform SOURCES
  src/platform/clock.cpp src/platform/command_tail.cpp src/platform/ctrl_c.cpp
  src/platform/dos_files.cpp src/platform/dos_names.cpp src/platform/environment.cpp
  src/platform/exception_text.cpp src/platform/printer_command.cpp src/platform/process_end.cpp
  src/platform/serial_line.cpp src/platform/standard_output.cpp src/platform/status.cpp
  src/platform/top_failure.cpp src/platform/write_all.cpp)
pixspool_room(picture DEPS platform LIBS PNG::PNG JPEG::JPEG ${GIF_LIBRARIES} SOURCES
  src/picture/box_average.cpp src/picture/dot_font.cpp src/picture/halftone.cpp
  src/picture/page_fit.cpp src/picture/picture.cpp src/picture/picture_fold.cpp
  src/picture/picture_gif.cpp src/picture/picture_jpeg.cpp src/picture/picture_png.cpp
  src/picture/picture_pnm.cpp src/picture/picture_reader.cpp src/picture/row_sink.cpp)
pixspool_room(board DEPS picture SOURCES
  src/board/emulated_option.cpp src/board/picture_choice.cpp)
pixspool_room(terminal DEPS picture SOURCES
  src/terminal/key_decoder.cpp src/terminal/keyboard.cpp src/terminal/monitor_view.cpp
  src/terminal/screen_model.cpp src/terminal/terminal.cpp src/terminal/terminal_console.cpp
  src/terminal/terminal_session.cpp)
pixspool_room(printer_language DEPS platform SOURCES
  src/printer_language/byte_sink.cpp src/printer_language/epson_encoder.cpp
  src/printer_language/form_length.cpp src/printer_language/page_geometry.cpp
  src/printer_language/page_stream.cpp src/printer_language/sixel_encoder.cpp
  src/printer_language/system_paper.cpp src/printer_language/text_charset.cpp
  src/printer_language/text_stream.cpp)
pixspool_room(dump DEPS printer_language picture SOURCES
  src/dump/dump.cpp src/dump/large_scan.cpp src/dump/line_builders.cpp src/dump/plane_source.cpp
  src/dump/small_scan.cpp)
pixspool_room(console DEPS terminal SOURCES
  src/console/firmware.cpp src/console/options_menu.cpp src/console/panels.cpp
  src/console/progress_panel.cpp)
pixspool_room(rgo DEPS board dump terminal SOURCES
  src/rgo/graphics_option.cpp src/rgo/preview.cpp)
pixspool_room(conversion DEPS dump SOURCES
  src/conversion/convert.cpp src/conversion/page_rows.cpp src/conversion/paper.cpp)
pixspool_room(run DEPS console rgo SOURCES
  src/run/help_text.cpp src/run/output_file.cpp src/run/progress_observer.cpp
  src/run/run_sequence.cpp src/run/settings.cpp src/run/size_estimate.cpp)
