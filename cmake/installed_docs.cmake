# Builds the documents installed on Unix systems, gzip -9 as Debian wants them: the manual page,
# and the released sections of CHANGELOG.md as a Debian changelog. -n leaves out the file's name
# and time, so the packages come out byte for byte the same each build.
find_program(GZIP_PROGRAM gzip REQUIRED)
find_program(AWK_PROGRAM awk REQUIRED)
set(INSTALLED_DOCS_DIR ${CMAKE_BINARY_DIR}/installed-docs)
file(MAKE_DIRECTORY ${INSTALLED_DOCS_DIR})

add_custom_command(OUTPUT ${INSTALLED_DOCS_DIR}/sngcut.1.gz
  COMMAND ${GZIP_PROGRAM} -9n -c ${CMAKE_SOURCE_DIR}/doc/sngcut.1
    > ${INSTALLED_DOCS_DIR}/sngcut.1.gz
  DEPENDS ${CMAKE_SOURCE_DIR}/doc/sngcut.1
  VERBATIM)

# The Debian changelog's entries are signed by the package's maintainer; the file written here
# changes only when the name does, and then the changelog is made again.
file(CONFIGURE OUTPUT ${INSTALLED_DOCS_DIR}/maintainer CONTENT "${SNGCUT_MAINTAINER}\n")
add_custom_command(OUTPUT ${INSTALLED_DOCS_DIR}/changelog.gz
  COMMAND ${AWK_PROGRAM} -v package=${PROJECT_NAME} -v maintainer=${SNGCUT_MAINTAINER}
    -f ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.awk ${CMAKE_SOURCE_DIR}/CHANGELOG.md
    > ${INSTALLED_DOCS_DIR}/changelog
  COMMAND ${GZIP_PROGRAM} -9nf ${INSTALLED_DOCS_DIR}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${CMAKE_SOURCE_DIR}/cmake/debian_changelog.awk
    ${INSTALLED_DOCS_DIR}/maintainer
  VERBATIM)

add_custom_target(installed_docs ALL
  DEPENDS ${INSTALLED_DOCS_DIR}/sngcut.1.gz ${INSTALLED_DOCS_DIR}/changelog.gz)
