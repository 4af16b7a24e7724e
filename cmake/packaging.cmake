# `cpack -G DEB` in the build folder: a Debian package with the layout of
# `cmake --install`, under /usr.
set(CPACK_PACKAGE_NAME morvalinqua)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Morvalinqua")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Expert Shell: write and run question-and-answer knowledge bases")
set(CPACK_PACKAGE_DESCRIPTION
    "Morvalinqua v1.12 is a suite of text-mode programs for an 80x25 terminal: \
write a small knowledge base in the line-numbered language QUIL, save it, and \
run it as a consultation. The main menu mq starts the editor, the runner, the \
setup form, the help viewer and the disk manager.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Morvalinqua maintainers <maintainers@morvalinqua.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The libraries the programs link to, as dpkg-shlibdeps finds them (none
# when they are linked statically).
find_program(MQ_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(MQ_DPKG_SHLIBDEPS)
    set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()

include(CPack)
