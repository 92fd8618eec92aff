# Unity build: the sources of each library and test program are compiled in
# groups, each group as one file, so that the headers of a group (our own,
# which the precompiled headers leave out) are parsed once per group and the
# templates they share are made once. The groups are listed in
# cmake/UnityGroups.cmake, written by scripts/unity-groups.py: two files are
# grouped only when they define no file-local name in common (a constant of
# an anonymous namespace, a static function, a class of the .cpp). A file the
# list does not name is compiled on its own. ZELKAF_UNITY=OFF compiles every
# file on its own, as does a file with compile definitions of its own.
option(ZELKAF_UNITY "Compile the sources in groups (unity build)" ON)

# zelkaf_unity_groups(target GROUP file... GROUP file...): the groups of a
# target, paths from the top of the sources (cmake/UnityGroups.cmake).
function(zelkaf_unity_groups target)
  set_property(GLOBAL PROPERTY ZELKAF_UNITY_GROUPS_${target} "${ARGN}")
endfunction()
include(${CMAKE_CURRENT_LIST_DIR}/UnityGroups.cmake)

# zelkaf_unity(target [listed]): compiles the target in the groups listed for
# it (or for the name Listed). Called in the CMakeLists.txt that makes the
# target, where its sources' properties live.
function(zelkaf_unity target)
  set(_listed ${target})
  if(ARGC GREATER 1)
    set(_listed ${ARGV1})
  endif()
  get_property(_list GLOBAL PROPERTY ZELKAF_UNITY_GROUPS_${_listed})
  if(NOT ZELKAF_UNITY OR NOT _list)
    return()
  endif()
  get_target_property(_sources ${target} SOURCES)
  set(_known "")
  foreach(_s IN LISTS _sources)
    get_filename_component(_abs "${_s}" ABSOLUTE)
    list(APPEND _known "${_abs}")
  endforeach()
  set(_group 0)
  foreach(_item IN LISTS _list)
    if(_item STREQUAL "GROUP")
      math(EXPR _group "${_group} + 1")
    elseif(EXISTS "${CMAKE_SOURCE_DIR}/${_item}" AND "${CMAKE_SOURCE_DIR}/${_item}" IN_LIST _known)
      # A file removed or moved since the list was written is left out.
      set_source_files_properties("${CMAKE_SOURCE_DIR}/${_item}" PROPERTIES UNITY_GROUP "${_listed}_${_group}")
    endif()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
  # GCC warns of every class that derives from one of an anonymous namespace
  # (each test of a fixture does) outside the file being compiled, which
  # every file of a group but none is.
  target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU>:-Wno-subobject-linkage>)
endfunction()
