# zgl_embed_resource(<target> <input file> <symbol> <file name> <namespace> <header>)
# Compiles <input file> into <target> as the byte array <namespace>::<symbol> (with <symbol>Size and
# <symbol>FileName), declared in <header>. The array's source is written at build time by CMake
# itself (EmbedResourceFile.cmake), again whenever the input changes; no other tool is needed.
set(ZGL_EMBED_RESOURCE_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/EmbedResourceFile.cmake)

function(zgl_embed_resource target input symbol fileName namespace header)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/resources/${symbol}.cpp)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${input} -DOUTPUT=${output} -DSYMBOL=${symbol}
            -DFILE_NAME=${fileName} -DNAMESPACE=${namespace} -DHEADER=${header}
            -P ${ZGL_EMBED_RESOURCE_SCRIPT}
    DEPENDS ${input} ${ZGL_EMBED_RESOURCE_SCRIPT}
    COMMENT "Embedding ${fileName}"
    VERBATIM)
  target_sources(${target} PRIVATE ${output})
endfunction()
