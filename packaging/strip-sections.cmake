# Run by CPack on the staged files before it packs them: drops the compiler's ident strings
# from the programs and the browser module, as Debian's own packaging does (CPack's strip keeps them).
file(GLOB programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*"
  "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/lib/*/sulvana/*.so")
foreach(program ${programs})
  execute_process(COMMAND strip --remove-section=.comment --remove-section=.note "${program}"
    COMMAND_ERROR_IS_FATAL ANY)
endforeach()
