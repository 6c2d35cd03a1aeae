# Run by CPack on the staged files before it builds the package: takes out
# of the program the sections Debian's own packages never ship (the
# compiler's version notes), as Debian's strip step does.
find_program(strip_tool strip REQUIRED)
file(GLOB_RECURSE programs LIST_DIRECTORIES false "${CPACK_TEMPORARY_DIRECTORY}/*/lib/orvane/bin/*")
if(NOT programs)
    message(FATAL_ERROR "no program staged under ${CPACK_TEMPORARY_DIRECTORY}")
endif()
foreach(program IN LISTS programs)
    execute_process(COMMAND ${strip_tool} --remove-section=.comment --remove-section=.note
                            ${program}
                    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
