# The package's own documents, and `cpack -G DEB` in the build folder: a
# Debian package with the layout of `cmake --install`, under /usr.

# Where the project lives: the package's Homepage, and the Source of the
# copyright file.
set(MQ_HOMEPAGE "https://morvalinqua.invalid/")

# The copyright file in Debian's machine-readable format, its licence text
# taken from LICENSE.
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" license_holder "${license_text}")
set(license_holder ${CMAKE_MATCH_1})
string(FIND "${license_text}" "Permission is hereby granted" grant_start)
string(SUBSTRING "${license_text}" ${grant_start} -1 license_grant)
string(STRIP "${license_grant}" license_grant)
string(REPLACE "\n\n" "\n.\n" license_grant "${license_grant}")
string(REPLACE "\n" "\n " license_grant "${license_grant}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: morvalinqua
Source: ${MQ_HOMEPAGE}

Files: *
Copyright: ${license_holder}
License: Expat
 ${license_grant}
")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)

# The changelog and the manual pages are installed compressed, as gzip -9n
# writes them: no file name and no time stamp, so that two builds of the same
# sources give the same bytes.
find_program(MQ_GZIP gzip REQUIRED)
set(compressed_documents)
# mq_install_gzipped(source name destination [component]): installs source
# as name.gz; a component given is left out of a plain install.
function(mq_install_gzipped source name destination)
    set(copy ${CMAKE_BINARY_DIR}/doc/${name})
    add_custom_command(OUTPUT ${copy}.gz
        COMMAND ${CMAKE_COMMAND} -E copy ${source} ${copy}
        COMMAND ${MQ_GZIP} -9nf ${copy}
        DEPENDS ${source}
        VERBATIM)
    if(ARGC GREATER 3)
        install(FILES ${copy}.gz DESTINATION ${destination} COMPONENT ${ARGV3} EXCLUDE_FROM_ALL)
    else()
        install(FILES ${copy}.gz DESTINATION ${destination})
    endif()
    set(compressed_documents ${compressed_documents} ${copy}.gz PARENT_SCOPE)
endfunction()
mq_install_gzipped(${PROJECT_SOURCE_DIR}/man/mq.1 mq.1 ${CMAKE_INSTALL_MANDIR}/man1)
mq_install_gzipped(${PROJECT_SOURCE_DIR}/man/mq-program.5 mq-program.5 ${CMAKE_INSTALL_MANDIR}/man5)
mq_install_gzipped(${PROJECT_SOURCE_DIR}/CHANGELOG changelog ${MQ_DOC_DIR})
install(FILES ${CMAKE_BINARY_DIR}/doc/copyright DESTINATION ${MQ_DOC_DIR})

# What only a Debian package has: its own changelog, with the package
# revision, and lintian's overrides. They are a component of their own that
# `cmake --install` leaves out (it installs to any prefix, where neither
# means anything) and that cpack adds to the .deb.
mq_install_gzipped(${PROJECT_SOURCE_DIR}/cmake/debian/changelog changelog.Debian ${MQ_DOC_DIR}
                   debian)
# The package is made for users of this project, not for Debian's archive,
# so its first changelog entry closes no Debian bug.
install(FILES ${PROJECT_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME morvalinqua
        COMPONENT debian EXCLUDE_FROM_ALL)
add_custom_target(documents ALL DEPENDS ${compressed_documents})

# `cmake --build build --target uninstall` removes what `cmake --install`
# installed from this build folder, as its manifest lists it.
add_custom_target(uninstall
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
            -P ${PROJECT_SOURCE_DIR}/cmake/uninstall.cmake
    VERBATIM)

set(CPACK_PACKAGE_NAME morvalinqua)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "the Morvalinqua developers")
set(CPACK_PACKAGE_HOMEPAGE_URL ${MQ_HOMEPAGE})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Expert Shell: write and run question-and-answer knowledge bases")
# The long description in lines that fit an 80-column terminal.
set(CPACK_PACKAGE_DESCRIPTION
"Morvalinqua v1.12 is a suite of text-mode programs for an 80x25 terminal:
write a small knowledge base in the line-numbered language QUIL, save it,
and run it as a consultation. The main menu mq starts the editor, the
runner, the setup form, the help viewer and the disk manager.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_GENERATOR DEB)
# One package of everything: the plain install and the Debian files.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(plain_component Unspecified)
if(CMAKE_INSTALL_DEFAULT_COMPONENT_NAME)
    set(plain_component ${CMAKE_INSTALL_DEFAULT_COMPONENT_NAME})
endif()
set(CPACK_COMPONENTS_ALL ${plain_component} debian)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

# Version 1.12-1: the first package of version 1.12, as the changelog says.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvalinqua maintainers <maintainers@morvalinqua.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION interpreters)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link to, as dpkg-shlibdeps finds them (none
# when they are linked statically).
find_program(MQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MQ_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
