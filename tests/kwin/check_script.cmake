# node --check on velvane's KWin script (cmake -DSCRIPT=... -P check_script.cmake). Without node
# the test is skipped, and under the full test command (VELVANE_NEED_EVERY_TOOL=1) it fails
# naming it.
find_program(node NAMES node nodejs)
if(NOT node)
  if("$ENV{VELVANE_NEED_EVERY_TOOL}" STREQUAL "1")
    message(FATAL_ERROR "missing: node (Debian's nodejs), which checks velvane's KWin script "
                        "(the full test command runs every suite)")
  endif()
  message("velvane-unavailable: missing: node (Debian's nodejs)")
  return()
endif()
execute_process(COMMAND ${node} --check ${SCRIPT} RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "node --check found ${SCRIPT} not to be JavaScript")
endif()
