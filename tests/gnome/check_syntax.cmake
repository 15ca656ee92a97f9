# Checks with node that each form the build made parses as its shells read it: the ES-module
# form as a module (node takes a .mjs file as one), the legacy form as a script.
#   cmake -DNODE=path -DMADE="folder;folder" -DSCRATCH=folder -P check_syntax.cmake
if(NOT NODE OR NOT EXISTS "${NODE}")
  message(FATAL_ERROR "node is missing (Debian's nodejs): it checks the GNOME Shell extensions' syntax")
endif()
file(MAKE_DIRECTORY ${SCRATCH})
foreach(made IN LISTS MADE)
  get_filename_component(name ${made} NAME)
  configure_file(${made}/modules/extension.js ${SCRATCH}/${name}.mjs COPYONLY)
  foreach(file ${SCRATCH}/${name}.mjs ${made}/legacy/extension.js)
    execute_process(COMMAND ${NODE} --check ${file} RESULT_VARIABLE status ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
      message(FATAL_ERROR "${file} does not parse:\n${errors}")
    endif()
    message(STATUS "${file} parses")
  endforeach()
endforeach()
