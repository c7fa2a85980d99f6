# Resource scripts compiled by a real resource compiler into the binary .res
# format, and embedded in the modules that use them: the .res image goes into
# an ELF note ("WinRes", type 0x53455257) that platform/win finds from the
# module handle, as Windows finds a module's resource section.
find_program(OSTRIVEL_WINDRES x86_64-w64-mingw32-windres REQUIRED)
find_program(OSTRIVEL_RC_CPP cpp REQUIRED)

# ostrivel_resource_script(<name> <script.rc> [INCLUDES dir...] [DEPENDS file...])
# Compiles the script and makes <name>, an object library that embeds it in
# whatever links it (through ostrivel_embed_resources).
function(ostrivel_resource_script name script)
  cmake_parse_arguments(R "" "" "INCLUDES;DEPENDS" ${ARGN})
  get_filename_component(script ${script} ABSOLUTE)
  set(res ${CMAKE_CURRENT_BINARY_DIR}/${name}.res)
  set(args --preprocessor=${OSTRIVEL_RC_CPP} --preprocessor-arg=-xc --preprocessor-arg=-DRC_INVOKED)
  foreach(dir IN LISTS R_INCLUDES)
    list(APPEND args --include-dir=${dir})
  endforeach()
  add_custom_command(OUTPUT ${res}
    COMMAND ${OSTRIVEL_WINDRES} ${args} -i ${script} -O res -o ${res}
    DEPENDS ${script} ${R_DEPENDS}
    COMMENT "Compiling resources ${name}.res"
    VERBATIM)
  set(asm ${CMAKE_CURRENT_BINARY_DIR}/${name}_embed.S)
  file(WRITE ${asm}
    "/* The compiled resources ${name}.res as an ELF note. */\n"
    "  .section .note.ostrivel.resources, \"a\", @note\n"
    "  .balign 4\n"
    "  .long 2f - 1f\n"
    "  .long 4f - 3f\n"
    "  .long 0x53455257\n"
    "1:.asciz \"WinRes\"\n"
    "2:.balign 4\n"
    "3:.incbin \"${res}\"\n"
    "4:.balign 4\n"
    "  .section .note.GNU-stack, \"\", @progbits\n")
  set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${res})
  add_library(${name} OBJECT ${asm})
  target_include_directories(${name} INTERFACE ${R_INCLUDES})
endfunction()

# ostrivel_embed_resources(<target> [<resource library>]): the product's
# resource script (or the one named) becomes part of the module.
function(ostrivel_embed_resources target)
  set(lib ostrivel_resources)
  if(ARGC GREATER 1)
    set(lib ${ARGV1})
  endif()
  target_link_libraries(${target} PRIVATE ${lib})
endfunction()
