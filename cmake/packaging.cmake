# What `cmake --install` puts where, and the packages CPack makes of it:
#
#   cpack -G DEB   (Linux build)   a Debian package of both programs, their
#                                  manual pages, the bash completion, the
#                                  copyright file (the licence) and the
#                                  changelog
#   cpack -G ZIP   (Windows build) a zip of both executables, a README and
#                                  the licence
#
# Every install rule of the project lives here, so that the two layouts can be
# read side by side. Included at the end of the top-level CMakeLists.txt, after
# every program's target exists.

set(CPCONV_MAINTAINER "cpconv maintainers <maintainers@users.noreply.c-seed-77f58021.example>")
set(CPCONV_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

# The detector comes from its own folder; a tree without it packages cpconv
# alone.
set(CPCONV_PROGRAMS cpconv)
set(CPCONV_MANUALS ${PROJECT_SOURCE_DIR}/cli/cpconv.1)
if(TARGET cpconv-detect)
  list(APPEND CPCONV_PROGRAMS cpconv-detect)
  list(APPEND CPCONV_MANUALS ${PROJECT_SOURCE_DIR}/detect/cpconv-detect.1)
endif()

# Directories made by the install are 0755 whatever the umask of the build,
# as a package's must be.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

if(WIN32)
  # The zip unpacks into one folder holding the executables and the README
  # side by side: a Windows user copies the programs, nothing is installed.
  install(TARGETS ${CPCONV_PROGRAMS} RUNTIME DESTINATION .)
  configure_file(${CPCONV_PACKAGING_DIR}/windows/README.txt ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt
                 @ONLY NEWLINE_STYLE WIN32)
  # The licence beside them, with Windows line ends like the README's.
  configure_file(${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt
                 @ONLY NEWLINE_STYLE WIN32)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/packaging/README.txt ${CMAKE_CURRENT_BINARY_DIR}/packaging/LICENSE.txt
          DESTINATION .)
else()
  install(TARGETS ${CPCONV_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

  # Manual pages and the changelog are installed compressed, as Debian wants
  # them; -n keeps the name and time out of the gzip header, so the same
  # sources give the same compressed files.
  find_program(CPCONV_GZIP gzip)
  if(NOT CPCONV_GZIP)
    message(FATAL_ERROR "gzip is needed to compress the manual pages")
  endif()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/packaging)
  set(compressed_manuals)
  foreach(manual ${CPCONV_MANUALS})
    get_filename_component(name ${manual} NAME)
    set(compressed ${CMAKE_CURRENT_BINARY_DIR}/packaging/${name}.gz)
    add_custom_command(OUTPUT ${compressed}
                       COMMAND ${CPCONV_GZIP} -9n -c ${manual} > ${compressed}
                       DEPENDS ${manual}
                       COMMENT "Compressing ${name}")
    list(APPEND compressed_manuals ${compressed})
  endforeach()
  set(compressed_changelog ${CMAKE_CURRENT_BINARY_DIR}/packaging/changelog.gz)
  add_custom_command(OUTPUT ${compressed_changelog}
                     COMMAND ${CPCONV_GZIP} -9n -c ${CPCONV_PACKAGING_DIR}/debian/changelog > ${compressed_changelog}
                     DEPENDS ${CPCONV_PACKAGING_DIR}/debian/changelog
                     COMMENT "Compressing the changelog")
  add_custom_target(cpconv_packaging_files ALL DEPENDS ${compressed_manuals} ${compressed_changelog})

  install(FILES ${compressed_manuals} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

  # bash-completion loads a command's completion on first use from the file
  # named after the command; one script serves both.
  foreach(program ${CPCONV_PROGRAMS})
    install(FILES ${CPCONV_PACKAGING_DIR}/bash-completion/cpconv
            DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions RENAME ${program})
  endforeach()

  # The Debian changelog doubles as the project's own: the package is native.
  # Its first entry must be this version.
  file(STRINGS ${CPCONV_PACKAGING_DIR}/debian/changelog changelog_head LIMIT_COUNT 1)
  if(NOT changelog_head MATCHES "^cpconv \\(${PROJECT_VERSION}\\) ")
    message(FATAL_ERROR "packaging/debian/changelog begins with \"${changelog_head}\", "
                        "not with an entry for version ${PROJECT_VERSION}")
  endif()
  install(FILES ${CPCONV_PACKAGING_DIR}/debian/copyright ${compressed_changelog}
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_PACKAGE_NAME cpconv)
set(CPACK_PACKAGE_VENDOR "cpconv maintainers")
set(CPACK_PACKAGE_CONTACT "${CPCONV_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "convert Russian text between DOS, KOI8-R, UTF-8 and Windows-1251")
set(CPACK_STRIP_FILES ON)

# Debian
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# The synopsis above is the first line of the package's description, this the
# rest.
set(CPACK_PACKAGE_DESCRIPTION "cpconv converts a text file between the four character sets that Russian
text has lived in: DOS (code page 866), KOI8-R, UTF-8 and Windows-1251. It
decodes strictly into UTF-16 and encodes into the destination set, exactly
and fast; a character the destination lacks becomes a look-alike.

cpconv-detect names the one of the four sets a file is in, so that its answer
can be passed to cpconv.")

include(CPack)
