# Builds the JUCE modules the project uses once, as one static library `juce_modules`, and hands its
# include folders and compile definitions on to every target that links it. The libraries use only
# the core, events and data-structure modules; the plug-in and its editor use the rest. A program
# links only the objects it needs, so the libraries' tests pay nothing for the GUI modules.
find_package(JUCE 7.0.5 CONFIG REQUIRED)

set(ZGL_JUCE_DEFINITIONS
  JUCE_STANDALONE_APPLICATION=0 JUCE_USE_CURL=0 JUCE_WEB_BROWSER=0 JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_PLUGINHOST_VST3=0 JUCE_PLUGINHOST_LV2=0 JUCE_PLUGINHOST_LADSPA=0 JUCE_MODAL_LOOPS_PERMITTED=1)

# zgl_add_juce_library(<name> <module>...): a static library of the JUCE modules named.
function(zgl_add_juce_library name)
  add_library(${name} STATIC)
  target_compile_definitions(${name} PUBLIC ${ZGL_JUCE_DEFINITIONS})
  foreach(module IN LISTS ARGN)
    target_link_libraries(${name} PRIVATE juce::${module})
    get_target_property(module_defs juce::${module} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(module_incs juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
    target_compile_definitions(${name} INTERFACE ${module_defs})
    target_include_directories(${name} SYSTEM INTERFACE ${module_incs})
  endforeach()
  if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS AND "juce_graphics" IN_LIST ARGN)
    target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
  endif()
  target_link_libraries(${name} PUBLIC Threads::Threads ${CMAKE_DL_LIBS})
  # JUCE's own sources are not ours to warn about.
  target_compile_options(${name} PRIVATE -w)
endfunction()

zgl_add_juce_library(juce_modules juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
                     juce_gui_extra juce_audio_basics juce_audio_processors)
