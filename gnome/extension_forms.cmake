# The build step that makes both forms of a GNOME Shell extension from its ES-module source
# (extension/forms.cmake says how), for velvane's extension and the tests' own.

# The first GNOME Shell that loads extensions as ES modules; the shells before it get the legacy form.
# (Internal cache entries: the tests' extensions, made in another folder, see them too.)
set(VELVANE_GNOME_FIRST_MODULE_SHELL 45 CACHE INTERNAL "")
set(VELVANE_GNOME_FORMS_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/extension/forms.cmake CACHE INTERNAL "")

# Makes `output`/modules and `output`/legacy (each metadata.json and extension.js) from the
# folder `source` whenever it changes, as part of the target `target` (built by default).
function(velvane_gnome_extension_forms target source output)
  set(made "")
  foreach(form modules legacy)
    set(files ${output}/${form}/metadata.json ${output}/${form}/extension.js)
    add_custom_command(OUTPUT ${files}
      COMMAND ${CMAKE_COMMAND} -DSOURCE=${source} -DOUTPUT=${output}/${form} -DFORM=${form}
              -DFIRST_MODULE_SHELL=${VELVANE_GNOME_FIRST_MODULE_SHELL} -P ${VELVANE_GNOME_FORMS_SCRIPT}
      DEPENDS ${source}/metadata.json ${source}/extension.js ${VELVANE_GNOME_FORMS_SCRIPT}
      COMMENT "Making the ${form} form of ${source}" VERBATIM)
    list(APPEND made ${files})
  endforeach()
  add_custom_target(${target} ALL DEPENDS ${made})
endfunction()
