# embed_file(TARGET SYMBOL FILE DEPENDS...)
# Compiles FILE into TARGET as a read-only blob between two labels,
# `SYMBOL_begin` and `SYMBOL_end`, through `.incbin`: the size comes from the
# labels, not from the file's size at configure time.
function(embed_file target symbol file)
    set(asm "${CMAKE_CURRENT_BINARY_DIR}/${symbol}.S")
    file(WRITE "${asm}.in"
"    .section .rodata.${symbol},\"a\"
    .balign 16
    .global ${symbol}_begin
    .global ${symbol}_end
${symbol}_begin:
    .incbin \"${file}\"
${symbol}_end:
    .section .note.GNU-stack,\"\",@progbits
")
    configure_file("${asm}.in" "${asm}" COPYONLY)
    set_source_files_properties("${asm}" PROPERTIES OBJECT_DEPENDS "${file}")
    target_sources(${target} PRIVATE "${asm}")
endfunction()
