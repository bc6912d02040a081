# Lays out the install folder beside the program: ffmpeg, translations and the
# manuals. The plug-ins are written straight into Plugins/ by their own targets.
set(manual_en ${CORVELA_STAGE_DIR}/documentation/en/Corvela\ Operation\ Manual\ English.pdf)
set(manual_jp ${CORVELA_STAGE_DIR}/documentation/jp/Corvela\ Operation\ Manual\ Japanese.pdf)
find_package(Python3 REQUIRED COMPONENTS Interpreter)

add_custom_command(OUTPUT ${manual_en}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make-manual-pdf.py
          ${CMAKE_SOURCE_DIR}/documentation/en/manual.txt ${manual_en} en
  DEPENDS ${CMAKE_SOURCE_DIR}/documentation/en/manual.txt ${CMAKE_SOURCE_DIR}/tools/make-manual-pdf.py
  VERBATIM)
add_custom_command(OUTPUT ${manual_jp}
  COMMAND Python3::Interpreter ${CMAKE_SOURCE_DIR}/tools/make-manual-pdf.py
          ${CMAKE_SOURCE_DIR}/documentation/jp/manual.txt ${manual_jp} ja
  DEPENDS ${CMAKE_SOURCE_DIR}/documentation/jp/manual.txt ${CMAKE_SOURCE_DIR}/tools/make-manual-pdf.py
  VERBATIM)

add_custom_target(corvela_stage ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVELA_STAGE_DIR}/Localize ${CORVELA_PLUGIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/app/resources/Localize/strings.trans
          ${CORVELA_STAGE_DIR}/Localize/strings.trans
  COMMAND ${CMAKE_COMMAND} -E create_symlink /usr/bin/ffmpeg ${CORVELA_STAGE_DIR}/ffmpeg
  DEPENDS ${manual_en} ${manual_jp}
  VERBATIM)
