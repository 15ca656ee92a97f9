# The parts of velvane with needs the system may lack: how each is chosen, what a left-out part
# lacked (for the configure-time table and for the module's own error where a user meets it).
#
# A part is chosen AUTO, ON or OFF: AUTO builds it where its needs are found, ON (and the test
# build) requires them, OFF leaves it out. What a left-out part lacked is kept in global
# properties named after its option: VELVANE_PART_<option>_NEEDS (words that end "... were
# missing when velvane was built") and VELVANE_PART_<option>_PACKAGES (Debian's packages that
# bring them), or VELVANE_PART_<option>_OFF (the option of a part it builds on that was OFF).

function(velvane_part_option name description)
  set(${name} AUTO CACHE STRING "${description}: AUTO, ON or OFF")
  set_property(CACHE ${name} PROPERTY STRINGS AUTO ON OFF)
  if(NOT ${name} MATCHES "^(AUTO|ON|OFF)$")
    message(FATAL_ERROR "${name} is AUTO, ON or OFF; got '${${name}}'")
  endif()
endfunction()

# Says that the part `name` chooses lacks `needs`, which `packages` bring: an error where it is
# required, else a note, and the words are kept for the table and the module; the caller then
# leaves the part out.
function(velvane_part_missing name part needs packages)
  if(${name} STREQUAL "ON" OR VELVANE_TESTS)
    message(FATAL_ERROR "${part} (${name}) needs ${needs} (${packages})")
  endif()
  message(STATUS "${part} left out: it needs ${needs} (${packages})")
  set_property(GLOBAL PROPERTY VELVANE_PART_${name}_NEEDS "${needs}")
  set_property(GLOBAL PROPERTY VELVANE_PART_${name}_PACKAGES "${packages}")
endfunction()

# Says that the part `name` chooses is left out because the part `other` it builds on is: for
# what `other` lacked, or because `other` was turned off.
function(velvane_part_missing_with name part other)
  velvane_part_turned_off(${other} off_by)
  if(off_by)
    if(${name} STREQUAL "ON" OR VELVANE_TESTS)
      message(FATAL_ERROR "${part} (${name}) needs what ${off_by}=OFF leaves out")
    endif()
    message(STATUS "${part} left out: ${off_by}=OFF")
    set_property(GLOBAL PROPERTY VELVANE_PART_${name}_OFF "${off_by}")
    return()
  endif()
  get_property(needs GLOBAL PROPERTY VELVANE_PART_${other}_NEEDS)
  get_property(packages GLOBAL PROPERTY VELVANE_PART_${other}_PACKAGES)
  velvane_part_missing(${name} "${part}" "${needs}" "${packages}")
endfunction()

# Sets `result` to the option that turned the part `name` chooses off (itself, or a part it
# builds on), or to "" when it was not turned off.
function(velvane_part_turned_off name result)
  get_property(off_by GLOBAL PROPERTY VELVANE_PART_${name}_OFF)
  if("${${name}}" STREQUAL "OFF")
    set(off_by ${name})
  endif()
  set(${result} "${off_by}" PARENT_SCOPE)
endfunction()

# One row of the configure-time table: the part `label`, built where `target` exists, else left
# out, with the packages that would build it or the option that turned it off. A part that the
# module reaches only through another (sway's or a desktop's channel, through the Wayland
# backend) names that one's target and label after `option`, and is left out with it.
set_property(GLOBAL PROPERTY VELVANE_PART_ROWS "")
function(velvane_part_row label target option)
  velvane_part_turned_off(${option} off_by)
  get_property(packages GLOBAL PROPERTY VELVANE_PART_${option}_PACKAGES)
  if(ARGC GREATER 3 AND NOT TARGET ${ARGV3})
    set(state "left out with the ${ARGV4}")
  elseif(TARGET ${target})
    set(state "built")
  elseif(off_by)
    set(state "left out: ${off_by}=OFF")
  else()
    set(state "left out: install ${packages} to build it")
  endif()
  string(LENGTH "${label}" length)
  math(EXPR pad "30 - ${length}")
  string(REPEAT " " ${pad} spaces)
  set_property(GLOBAL APPEND PROPERTY VELVANE_PART_ROWS "  ${label}${spaces}${state}")
endfunction()

function(velvane_part_table)
  get_property(rows GLOBAL PROPERTY VELVANE_PART_ROWS)
  list(JOIN rows "\n" text)
  message(STATUS "velvane's parts:\n${text}")
endfunction()

# Hands the module the words of each left-out part among `options`, as compile definitions
# that its error names where a user meets the missing part: <option>_MISSING_NEEDS and
# <option>_MISSING_PACKAGES for what it lacked, or <option>_MISSING_OFF for the option that
# turned it off.
function(velvane_part_words target)
  foreach(option IN LISTS ARGN)
    velvane_part_turned_off(${option} off_by)
    get_property(needs GLOBAL PROPERTY VELVANE_PART_${option}_NEEDS)
    get_property(packages GLOBAL PROPERTY VELVANE_PART_${option}_PACKAGES)
    target_compile_definitions(${target} PRIVATE "${option}_MISSING_NEEDS=\"${needs}\""
      "${option}_MISSING_PACKAGES=\"${packages}\"" "${option}_MISSING_OFF=\"${off_by}\"")
  endforeach()
endfunction()
