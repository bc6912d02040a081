# Lays out the install folder beside the program: ffmpeg, translations and manuals.
# The plug-ins are written straight into Plugins/ by their own targets.
add_custom_target(corvela_stage ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CORVELA_STAGE_DIR}/Localize ${CORVELA_PLUGIN_DIR}
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${CMAKE_SOURCE_DIR}/app/resources/Localize/strings.trans ${CORVELA_STAGE_DIR}/Localize/strings.trans
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/documentation ${CORVELA_STAGE_DIR}/documentation
  COMMAND ${CMAKE_COMMAND} -E create_symlink /usr/bin/ffmpeg ${CORVELA_STAGE_DIR}/ffmpeg
  VERBATIM)
