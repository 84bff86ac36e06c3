# The article archive LANTERN3.DAT in the issue directory: the extractor with
# the sixteen texts packed behind it, in the order the issue's parts list them.
set(lantern_archive_file ${LANTERN_ISSUE_DIR}/LANTERN3.DAT)
add_custom_command(
  OUTPUT ${lantern_archive_file}
  COMMAND lantern-pack ${lantern_archive_file} $<TARGET_FILE:lantern-extractor> @${CMAKE_BINARY_DIR}/texts/archive.list
  DEPENDS lantern-pack lantern-extractor ${CMAKE_BINARY_DIR}/parts.stamp ${CMAKE_BINARY_DIR}/texts/archive.list
  COMMENT "Packing the article texts into LANTERN3.DAT"
  VERBATIM)
add_custom_target(lantern_archive ALL DEPENDS ${lantern_archive_file})
add_dependencies(lantern_archive lantern_issue_parts)
