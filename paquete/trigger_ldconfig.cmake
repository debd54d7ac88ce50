# Run by cpack once the packages are built (CPACK_POST_BUILD_SCRIPTS). A package of a shared
# library in the loader's directories updates its cache through libc's ldconfig trigger, not
# through maintainer scripts that call ldconfig, which cpack writes: the library's package is
# rebuilt with the trigger and without those scripts.
foreach(deb IN LISTS CPACK_PACKAGE_FILES)
  get_filename_component(nombre ${deb} NAME)
  if(NOT nombre MATCHES "^libcodigo-barras[0-9]+_")
    continue()
  endif()
  set(arbol ${deb}.arbol)
  file(REMOVE_RECURSE ${arbol})
  execute_process(COMMAND dpkg-deb --raw-extract ${deb} ${arbol} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${arbol}/DEBIAN/postinst ${arbol}/DEBIAN/postrm)
  file(WRITE ${arbol}/DEBIAN/triggers "activate-noawait ldconfig\n")
  execute_process(COMMAND dpkg-deb --root-owner-group -Zxz --build ${arbol} ${deb}
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE ${arbol})
endforeach()
