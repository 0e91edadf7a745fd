# Packages: cpack -G DEB on Debian, cpack -G ZIP for the Windows build.
# Both carry the licence; the zip also the README.

set(D88_PACKAGE_MAINTAINER "d88cut authors <d88cut@example.org>"
    CACHE STRING "Maintainer of the Debian package, as Name <address>")

if(WIN32)
  install(FILES README.md LICENSE DESTINATION .)
else()
  # Debian wants its documents and man pages compressed at the highest level
  # without a timestamp (gzip -9n), and the licence in its copyright format:
  # the text indented by one space, an empty line as " .".
  find_program(D88_GZIP gzip REQUIRED)
  set(doc_dir ${CMAKE_BINARY_DIR}/packaging)
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "\n$" "" licence "${licence}")
  string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " licence "${licence}")
  set(LICENSE_TEXT " ${licence}")
  configure_file(${PROJECT_SOURCE_DIR}/packaging/copyright.in ${doc_dir}/copyright @ONLY)

  set(compressed)
  foreach(source man/d88cut.1 man/d88info.1 man/d88diff.1 man/d88new.1 man/d88put.1 man/d88rm.1 packaging/changelog)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${doc_dir}/${name}.gz
      COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/${source} ${doc_dir}/${name}
      COMMAND ${D88_GZIP} -9nf ${doc_dir}/${name}
      DEPENDS ${PROJECT_SOURCE_DIR}/${source}
      VERBATIM)
    list(APPEND compressed ${doc_dir}/${name}.gz)
  endforeach()
  add_custom_target(compressed-docs ALL DEPENDS ${compressed})

  install(FILES ${doc_dir}/d88cut.1.gz ${doc_dir}/d88info.1.gz ${doc_dir}/d88diff.1.gz ${doc_dir}/d88new.1.gz
                ${doc_dir}/d88put.1.gz ${doc_dir}/d88rm.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${doc_dir}/copyright ${doc_dir}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME d88cut)
set(CPACK_PACKAGE_VENDOR "the d88cut authors")
set(CPACK_PACKAGE_CONTACT "${D88_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "cut fixed sector runs out of a D88 floppy-disk image")
# The extended description; CPack puts the summary above it and indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "d88cut opens a floppy-disk image in the D88 layout, takes its first disk and
copies a fixed list of sector runs into files in the current directory, each
replaced only once its new contents are written whole.
.
d88info shows what an image holds, track by track, and exactly what d88cut
would write from it, with the CRC32, MD5 and SHA-1 of the image, of each disk
and of each file cut, and which entries of DAT files they match.
.
d88diff compares two images disk by disk and says what differs.
.
d88new writes a new image of one disk, formatted with FAT12, N88-BASIC's
disk BASIC or Hu-BASIC, or empty. d88put puts files into a disk's FAT12,
N88-BASIC or Hu-BASIC file system and d88rm deletes them, replacing the image
only by a whole new one and writing only the sectors the change needs.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${D88_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# d88info loads libxml2 by name when it reads an XML DAT, so that the
# package's computed dependencies cannot see it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libxml2")
include(CPack)
