# The libraries as unity builds (ZGL_UNITY_LIBRARIES=ON; the test job's builds): their sources are
# compiled in batches of ZGL_UNITY_LIBRARIES_BATCH_SIZE files, one translation unit each, so that
# the headers every file of a library includes are parsed once a batch instead of once a file.
# The developers' presets leave it off, so that a normal build still compiles every file on its
# own and a file that leans on an include another one brings in fails there. A file that cannot
# share a unit (its file-local names are those of another file of its library) is listed below; one
# that is not listed yet is found by scripts/build.sh, which then compiles it on its own.
option(ZGL_UNITY_LIBRARIES "Compile the libraries as unity builds" OFF)
set(ZGL_UNITY_LIBRARIES_BATCH_SIZE 16 CACHE STRING "Library sources per unity translation unit")
# A static library's objects are linked by need, one object at a time, and a unit is one object:
# the host layer's aax_sdk stays out, since its files call the framework binding that only the
# programs with the wrapper define (its own tests link it without).
set(ZGL_UNITY_LIBRARY_TARGETS
  zorbel zorbel_juce orvacommon zonegram_network_safety zonegram_sim_core zonegram_sim plugin
  aax_wrapper aax_test_host demo_summary aax_fake_plugin_code)
# Library sources (from the project's root) that keep a translation unit of their own: beside those
# whose file-local names collide, those that define what a program may define instead (the
# registration a test plug-in gives), since a unit is linked whole or not at all.
set(ZGL_UNITY_LIBRARY_SOURCES_ON_THEIR_OWN
  source/aax/EffectDescriptions.cpp
  source/gui/views/CustomLookAndFeel.cpp
  source/gui/views/CustomTextButton.cpp
  source/gui/views/DiscoveryView.cpp
  source/gui/views/DummyView.cpp
  source/gui/views/RateSliderView.cpp
  source/gui/views/SingleChannelView.cpp
  source/gui/views/SnappingSlider.cpp
  source/gui/views/SpreadSliderView.cpp
  source/gui/views/SystemConfigPaneView.cpp
  source/gui/views/TextBox.cpp
  source/gui/views/TogglePane.cpp
  source/gui/views/TrajectoryTransportView.cpp
  source/gui/views/ZonegramSelectionView.cpp
  source/plugin/PluginProcessor.cpp
  source/zonegram/ZonegramSingleChannelSubscriber.cpp
  submodules/orvacommon/libs/liborvacommon/src/automation/CoreSpaceNode.cpp
  submodules/orvacommon/libs/liborvacommon/src/automation/CoreTriset.cpp
  submodules/orvacommon/libs/liborvacommon/src/automation/ZoneGramWatcher.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/DoubleValueRangeMapping.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/IndexRangeSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/MeterGeometry.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/TrajectoryPlaybackTimeBase.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/gateways/NetworkControlPointValueUpdateGateway.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/FREnvelopeCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/MatrixRowPositionCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/MatrixRowTrajectoryMovingCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/MatrixRowTrajectoryPositionCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/NameOrCommentCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/records/zonemap/MatrixLevelCallbackRecord.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/AddressSortKey.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/BlockAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/BlockAddressSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ControlPointValueSetFactory.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/FilterAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/FilterAddressSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/FilterValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/FilterValueSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/IControlPointValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/IndexedBlockAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ListAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ListAddressSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ListValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ListValueSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/MultiAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/MultiAddressSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/MultiValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/MultiValueSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/NegateValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/NegateValueSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleAddressSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleReferenceAddressSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleReferenceValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleValueSet.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/SingleValueSetIteratorImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/controlpoints/sets/ValueListForm.cpp
  submodules/orvacommon/libs/liborvacommon/src/core/ControlPointAddressInfo.cpp
  submodules/orvacommon/libs/liborvacommon/src/db/FreeReelsDeckData.cpp
  submodules/orvacommon/libs/liborvacommon/src/db/FreeReelsDeckEntry.cpp
  submodules/orvacommon/libs/liborvacommon/src/db/FreeReelsGainEnvelope.cpp
  submodules/orvacommon/libs/liborvacommon/src/db/FreeReelsGainEnvelopeIterator.cpp
  submodules/orvacommon/libs/liborvacommon/src/glue/CoreConnectionMeteringSocketObject.cpp
  submodules/orvacommon/libs/liborvacommon/src/glue/CoreDiscoveryImplementation.cpp
  submodules/orvacommon/libs/liborvacommon/src/glue/CoreDiscoverySession.cpp
  submodules/orvacommon/libs/liborvacommon/src/mcast/ReceivedMeterData.cpp
  submodules/orvacommon/libs/liborvacommon/src/mcast/UDPPacketHeaderInfo.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/CoreNormalizers.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/DisplayNormalizerForValueCategory.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/DisplayNormalizerSupport.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/FloatControlPointValueNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/StringControlPointValueNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/AVBPathNameDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/AnalogScaleDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/CueListEntryIDChordDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/DelayDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/EQGainDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/EQTypeDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/MTCCountDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/MTCDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/NanosecondSMPTEDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/PanDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/QREVERDelayDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/UnitSuffixDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/display/WaitFadeDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/valueparse/DecibelStringNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/valueparse/DynamicsTimeDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/valueparse/MakeupGainDecibelStringNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/valueparse/PointStringNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/norm/valueparse/RepetitionsDisplayNormalizer.cpp
  submodules/orvacommon/libs/liborvacommon/src/repdb/ServiceDiscoveryDataIO.cpp
  submodules/orvacommon/libs/liborvacommon/src/settings/SoftwareVersion.cpp
  submodules/orvacommon/libs/liborvacommon/src/util/CoreUtilityFunctions.cpp
  submodules/orvacommon/libs/liborvacommon/src/util/TimeCodeUtilityFunctions.cpp
  submodules/orvacommon/submodules/zorbel/message/DataArrayFlatten.cpp
  submodules/orvacommon/submodules/zorbel/message/MessageFlatten.cpp
  submodules/orvacommon/submodules/zorbel/reflector/ReflectServer.cpp
  submodules/orvacommon/submodules/zorbel/regex/StringMatcher.cpp
  submodules/orvacommon/submodules/zorbel/regex/ValueExistsQueryFilter.cpp
  submodules/orvacommon/submodules/zorbel/regex/WhatCodeQueryFilter.cpp
  submodules/orvacommon/submodules/zorbel/system/ProcessWideObjects.cpp
  submodules/orvacommon/submodules/zorbel/system/TimeUtilityFunctions.cpp
  submodules/orvacommon/submodules/zorbel/util/String.cpp
  tools/aax-test-host/ScriptRunner.cpp
  tools/zonegram-sim/ControlPointService.cpp
  tools/zonegram-sim/DiscoveryResponder.cpp
  tools/zonegram-sim/Simulator.cpp
)

if(ZGL_UNITY_LIBRARIES)
  foreach(target IN LISTS ZGL_UNITY_LIBRARY_TARGETS)
    if(NOT TARGET ${target})
      continue()
    endif()
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${ZGL_UNITY_LIBRARIES_BATCH_SIZE})
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
      if(rel IN_LIST ZGL_UNITY_LIBRARY_SOURCES_ON_THEIR_OWN OR rel IN_LIST ZGL_UNITY_FOUND_ON_THEIR_OWN)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endif()

# The sources that a build of this folder found unfit for a unity unit (scripts/build.sh lists them
# in <folder>/unity-on-their-own.txt, paths from the project's root) leave the units of every
# target that has them, the test programs' too, whatever unit the lists above or the test
# programs' lists gave them.
set(ZGL_UNITY_FOUND_ON_THEIR_OWN)
if(EXISTS ${CMAKE_BINARY_DIR}/unity-on-their-own.txt)
  file(STRINGS ${CMAKE_BINARY_DIR}/unity-on-their-own.txt ZGL_UNITY_FOUND_ON_THEIR_OWN)
endif()
function(zgl_unity_leave_found directory)
  get_property(targets DIRECTORY ${directory} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(sources ${target} SOURCES)
    get_target_property(dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      get_filename_component(source ${source} ABSOLUTE BASE_DIR ${dir})
      file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${source})
      if(rel IN_LIST ZGL_UNITY_FOUND_ON_THEIR_OWN)
        set_property(SOURCE ${source} TARGET_DIRECTORY ${target} PROPERTY SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirectories DIRECTORY ${directory} PROPERTY SUBDIRECTORIES)
  foreach(subdirectory IN LISTS subdirectories)
    zgl_unity_leave_found(${subdirectory})
  endforeach()
endfunction()
if(ZGL_UNITY_FOUND_ON_THEIR_OWN)
  zgl_unity_leave_found(${PROJECT_SOURCE_DIR})
endif()
