# Precompiled headers. Nearly every unit includes Qt's headers, and parsing them costs more
# than compiling the unit itself (QtCore's about 4 s, the widgets' 5 s, the charts' 6 s). Each
# of three libraries precompiles one set, and every other target reuses the set of the Qt
# modules it links:
#   Qt Core only        -> common's          (QtCore and the standard containers)
#   with Qt Widgets     -> common_widgets'   (QtWidgets, which brings QtGui and QtCore)
#   with the charts     -> tessmoor_ui's     (QCustomPlot, which brings QtPrintSupport)
# GCC takes a precompiled header only where the compile flags match and the defines it saw
# are defined alike: the three libraries define nothing but what every target linking the
# same modules defines too. Where that breaks, -Winvalid-pch says so and the unit is compiled
# from the headers as before, only slower.
# Configure with -DVELKOR_PRECOMPILED_HEADERS=OFF to check that each file includes what it uses.
option(VELKOR_PRECOMPILED_HEADERS "Precompile the Qt headers shared by the targets" ON)
# The libraries also compile as unity builds, a few larger units of up to 8 files each: every
# unit repeats the code of the Qt templates and inline functions it uses, and loads its
# precompiled header. Not on Windows, whose headers define macros (min, max, ERROR) that would
# reach the next files of a unit. A file that must stay a unit of its own says so with
# SKIP_UNITY_BUILD_INCLUSION.
if(WIN32)
  set(unity_default OFF)
else()
  set(unity_default ON)
endif()
option(VELKOR_UNITY_LIBRARIES "Compile the libraries as unity builds" ${unity_default})

set(VELKOR_PCH_CORE <QtCore> <algorithm> <functional> <memory> <optional> <vector>)
set(VELKOR_PCH_WIDGETS ${VELKOR_PCH_CORE} <QtWidgets>)
set(VELKOR_PCH_CHARTS ${VELKOR_PCH_WIDGETS} "${PROJECT_SOURCE_DIR}/analysis/window/QCustomPlot.h")

# Whether `target` links `wanted`, directly or through the libraries it links.
function(velkor_links_to target wanted result)
  set(seen "")
  set(queue ${target})
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current STREQUAL wanted)
      set(${result} TRUE PARENT_SCOPE)
      return()
    endif()
    if(NOT TARGET ${current})
      continue()
    endif()
    get_target_property(aliased ${current} ALIASED_TARGET)
    if(aliased)
      list(APPEND queue ${aliased})
    endif()
    set(links "")
    get_target_property(imported ${current} IMPORTED)
    if(NOT imported)
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # $<LINK_ONLY:X> and the like: the name inside.
      string(REGEX REPLACE "^\\$<[A-Z_]+:(.*)>$" "\\1" link "${link}")
      if(link AND NOT link MATCHES "[$<>]")
        list(APPEND queue ${link})
      endif()
    endforeach()
  endwhile()
  set(${result} FALSE PARENT_SCOPE)
endfunction()

# The built targets of `dir` and of the folders below it.
function(velkor_targets_below dir result)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    velkor_targets_below(${subdir} below)
    list(APPEND targets ${below})
  endforeach()
  set(${result} ${targets} PARENT_SCOPE)
endfunction()

# Called once, after every folder has added its targets.
function(velkor_faster_build)
  velkor_targets_below(${PROJECT_SOURCE_DIR} targets)
  if(VELKOR_UNITY_LIBRARIES)
    foreach(target IN LISTS targets)
      get_target_property(type ${target} TYPE)
      if(type STREQUAL "STATIC_LIBRARY")
        set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 8)
      endif()
    endforeach()
  endif()
  if(NOT VELKOR_PRECOMPILED_HEADERS)
    return()
  endif()
  set(providers tessmoor_ui common_widgets common)
  set(modules QCustomPlotQt6::QCustomPlotQt6 Qt6::Widgets Qt6::Core)
  set(sets VELKOR_PCH_CHARTS VELKOR_PCH_WIDGETS VELKOR_PCH_CORE)
  foreach(provider set IN ZIP_LISTS providers sets)
    if(TARGET ${provider})
      target_precompile_headers(${provider} PRIVATE ${${set}})
    endif()
  endforeach()

  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY)$"
       OR target IN_LIST providers)
      continue()
    endif()
    foreach(provider module IN ZIP_LISTS providers modules)
      if(NOT TARGET ${provider})
        continue()
      endif()
      velkor_links_to(${target} ${module} links)
      if(links)
        target_precompile_headers(${target} REUSE_FROM ${provider})
        break()
      endif()
    endforeach()
  endforeach()

  # Programs, tests and window modules keep their Q_OBJECT classes in .cpp files, which include
  # their own moc output: their mocs_compilation.cpp is empty, and loading a precompiled header
  # for it would cost more than the rest of it.
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc AND type MATCHES "^(EXECUTABLE|MODULE_LIBRARY)$")
      get_target_property(binary_dir ${target} BINARY_DIR)
      get_target_property(autogen_dir ${target} AUTOGEN_BUILD_DIR)
      if(NOT autogen_dir)
        set(autogen_dir ${binary_dir}/${target}_autogen)
      endif()
      set_source_files_properties(${autogen_dir}/mocs_compilation.cpp TARGET_DIRECTORY ${target}
        PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
    endif()
  endforeach()
endfunction()
