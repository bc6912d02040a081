# JUCE is compiled once per configuration into one static library that the
# program and every test link. Its settings are the project's, not per target.
add_library(corvela_juce STATIC)

target_link_libraries(corvela_juce
  PRIVATE
    juce::juce_audio_utils
    juce::juce_opengl
  PUBLIC
    PkgConfig::AUDIOCODECS
    PkgConfig::CURL
    PkgConfig::IMAGECODECS)

target_compile_definitions(corvela_juce PUBLIC
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_WEB_BROWSER=0
  JUCE_USE_CURL=1
  JUCE_USE_FLAC=1
  JUCE_USE_OGGVORBIS=1
  JUCE_USE_MP3AUDIOFORMAT=1
  JUCE_USE_CAMERA=0
  JUCE_JACK=0
  JUCE_PLUGINHOST_VST=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_AU=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_STANDALONE_APPLICATION=1
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STRICT_REFCOUNTEDPOINTER=1
  JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

target_include_directories(corvela_juce INTERFACE
  $<TARGET_PROPERTY:corvela_juce,INCLUDE_DIRECTORIES>)

# JUCE's own sources are not ours to warn about.
target_compile_options(corvela_juce PRIVATE -w)

# JUCE's codecs shift negative samples left (defined since C++20 and what the
# compiler does anyway); the undefined-behaviour check is for our code.
if(CORVELA_SANITIZE STREQUAL "address")
  target_compile_options(corvela_juce PRIVATE -fno-sanitize=undefined)
endif()
