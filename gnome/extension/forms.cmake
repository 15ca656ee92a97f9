# Makes one of the two forms of a GNOME Shell extension from its ES-module source (a folder with
# metadata.json and extension.js), so that no second copy is kept by hand:
#   modules  GNOME Shell FIRST_MODULE_SHELL and later: extension.js as it is;
#   legacy   the shells before it: `imports.gi`, `imports.ui`/`imports.misc`, and an init()
#            returning the extension object, whose metadata comes from ExtensionUtils.
# Each form's metadata.json lists the majors of the source's "shell-version" that the form serves.
# A line of the source that the legacy form cannot translate stops the build, naming it.
#
#   cmake -DSOURCE=folder -DOUTPUT=folder -DFORM=modules|legacy -DFIRST_MODULE_SHELL=45 -P forms.cmake
cmake_minimum_required(VERSION 3.25)

foreach(name SOURCE OUTPUT FORM FIRST_MODULE_SHELL)
  if(NOT DEFINED ${name})
    message(FATAL_ERROR "forms.cmake needs -D${name}=")
  endif()
endforeach()
if(NOT FORM MATCHES "^(modules|legacy)$")
  message(FATAL_ERROR "forms.cmake: FORM is modules or legacy, not \"${FORM}\"")
endif()

# The majors of this form, in the source's order.
file(READ ${SOURCE}/metadata.json metadata)
string(JSON count LENGTH "${metadata}" shell-version)
set(versions "")
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON version GET "${metadata}" shell-version ${index})
  string(REGEX MATCH "^[0-9]+" major "${version}")
  if(major STREQUAL "")
    message(FATAL_ERROR "${SOURCE}/metadata.json: \"${version}\" is not a GNOME Shell version")
  endif()
  if((FORM STREQUAL "modules" AND major GREATER_EQUAL FIRST_MODULE_SHELL) OR
     (FORM STREQUAL "legacy" AND major LESS FIRST_MODULE_SHELL))
    list(APPEND versions "\"${version}\"")
  endif()
endforeach()
if(versions STREQUAL "")
  message(FATAL_ERROR "${SOURCE}/metadata.json lists no GNOME Shell version of the ${FORM} form")
endif()
list(JOIN versions ", " listed)
string(JSON metadata SET "${metadata}" shell-version "[${listed}]")

file(READ ${SOURCE}/extension.js code)
if(FORM STREQUAL "legacy")
  set(name "[A-Za-z]+")
  string(REGEX REPLACE "\nimport (${name}) from 'gi://(${name})';" "\nconst \\1 = imports.gi.\\2;"
         code "${code}")
  string(REGEX REPLACE "\nimport \\* as (${name}) from 'resource:///org/gnome/shell/(ui|misc)/(${name})\\.js';"
         "\nconst \\1 = imports.\\2.\\3;" code "${code}")
  # The class GNOME Shell 45 gives its extensions, as far as they use it: their metadata.
  string(REPLACE "\nimport {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';"
         "\nconst ExtensionUtils = imports.misc.extensionUtils;\n\nclass Extension {\n    constructor(metadata) {\n        this.metadata = metadata;\n    }\n}"
         code "${code}")
  string(REGEX MATCH "\nexport default class (${name}) extends Extension {" found "${code}")
  if(found STREQUAL "")
    message(FATAL_ERROR "${SOURCE}/extension.js exports no default class extending Extension")
  endif()
  set(class ${CMAKE_MATCH_1})
  string(REPLACE "${found}" "\nclass ${class} extends Extension {" code "${code}")
  # A typelib the shell may lack, as the module form's import() fails then: a rejection.
  string(REGEX REPLACE "import\\('gi://(${name})'\\)"
         "new Promise(resolve => resolve({default: imports.gi.\\1}))" code "${code}")
  string(REGEX MATCH "(^|\n)[ \t]*(import|export)[^\n]*" left "${code}")
  if(NOT left STREQUAL "")
    string(STRIP "${left}" left)
    message(FATAL_ERROR "${SOURCE}/extension.js: the form of GNOME Shell before "
            "${FIRST_MODULE_SHELL} has nothing for this line: ${left}")
  endif()
  string(PREPEND code "// Made by velvane's build from the ES-module extension.js for GNOME Shell before "
         "${FIRST_MODULE_SHELL}: edit that one, not this.\n")
  string(APPEND code "\n// GNOME Shell before ${FIRST_MODULE_SHELL} calls init() once and enables and disables what it returns.\n"
         "function init() {\n    return new ${class}(ExtensionUtils.getCurrentExtension().metadata);\n}\n")
endif()

file(WRITE ${OUTPUT}/metadata.json "${metadata}\n")
file(WRITE ${OUTPUT}/extension.js "${code}")
