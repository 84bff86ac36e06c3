# The article archive LANTERN3.DAT in the issue directory: the extractor with
# the sixteen texts packed behind it. Included after all content, so the texts
# are known by now.
get_property(lantern_text_files GLOBAL PROPERTY LANTERN_TEXT_FILES)
if(NOT lantern_text_files)
  message(FATAL_ERROR "issue/texts: no text of the catalogue is written yet; LANTERN3.DAT needs at least one")
endif()

set(lantern_archive_file ${LANTERN_ISSUE_DIR}/LANTERN3.DAT)
add_custom_command(
  OUTPUT ${lantern_archive_file}
  COMMAND lantern-pack ${lantern_archive_file} $<TARGET_FILE:lantern-extractor> ${lantern_text_files}
  DEPENDS lantern-pack lantern-extractor ${lantern_text_files}
  COMMENT "Packing the article texts into LANTERN3.DAT"
  VERBATIM)
add_custom_target(lantern_archive ALL DEPENDS ${lantern_archive_file})
add_dependencies(lantern_archive lantern_texts)
