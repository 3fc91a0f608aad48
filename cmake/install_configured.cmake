# install_configured(TEMPLATE DESTINATION dir NAME name
#                    [PATHS VARIABLE=path-under-the-prefix ...])
#
# Installs TEMPLATE as dir/name, its @VARIABLE@s replaced by absolute paths
# under the prefix of the install run, so that `cmake --install --prefix P`
# names P, and a DESTDIR staging (CPack) names the final prefix, not the
# staging folder.
#
# The file is written straight into the destination, never into the build
# tree: two installs of one build into different prefixes may run at once
# (the install tests do), and a copy shared in the build tree would be
# rewritten by one while the other reads it.
function(install_configured template)
  cmake_parse_arguments(C "" "DESTINATION;NAME" "PATHS" ${ARGN})
  if(NOT C_DESTINATION OR NOT C_NAME)
    message(FATAL_ERROR "install_configured(${template}): DESTINATION and NAME are needed")
  endif()
  # A relative prefix (`--prefix local`) is taken from the folder the install
  # runs in, as install(FILES) takes it; the file names the absolute one.
  set(code "get_filename_component(glint_prefix \"\${CMAKE_INSTALL_PREFIX}\" ABSOLUTE)\n")
  foreach(pair IN LISTS C_PATHS)
    string(FIND "${pair}" "=" equals)
    string(SUBSTRING "${pair}" 0 ${equals} variable)
    math(EXPR after "${equals} + 1")
    string(SUBSTRING "${pair}" ${after} -1 path)
    string(APPEND code "set(${variable} \"\${glint_prefix}/${path}\")\n")
  endforeach()
  string(APPEND code "
    set(glint_installed \"\$ENV{DESTDIR}\${glint_prefix}/${C_DESTINATION}/${C_NAME}\")
    message(STATUS \"Installing: \${glint_installed}\")
    configure_file(\"${template}\" \"\${glint_installed}\" @ONLY NO_SOURCE_PERMISSIONS)
    list(APPEND CMAKE_INSTALL_MANIFEST_FILES \"\${glint_installed}\")
  ")
  install(CODE "${code}")
endfunction()
