# The article archive LANTERN3.DAT in the issue directory: the extractor with
# the sixteen texts packed behind it. Included after all content, so the texts
# are known by now.
get_property(lantern_text_files GLOBAL PROPERTY LANTERN_TEXT_FILES)
if(NOT lantern_text_files)
  message(STATUS "No article texts are registered yet: LANTERN3.DAT is not packed")
  return()
endif()

set(lantern_archive_file ${LANTERN_ISSUE_DIR}/LANTERN3.DAT)
add_custom_command(
  OUTPUT ${lantern_archive_file}
  COMMAND lantern_pack ${lantern_archive_file} $<TARGET_FILE:lantern_extractor> ${lantern_text_files}
  DEPENDS lantern_pack lantern_extractor ${lantern_text_files}
  COMMENT "Packing the article texts into LANTERN3.DAT"
  VERBATIM)
add_custom_target(lantern_archive ALL DEPENDS ${lantern_archive_file})
if(TARGET lantern_texts)
  add_dependencies(lantern_archive lantern_texts)
endif()
