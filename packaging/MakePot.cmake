# Writes the translation catalogue template from every translatable string in src/:
#   cmake -DSOURCE_DIR=<checkout> -DOUTPUT=<file.pot> -DXGETTEXT=<xgettext> -DVERSION=<x.y.z> -P MakePot.cmake
# Locations name the file only and entries are sorted by text, so that the template changes only when
# the strings do (and the creation date, which xgettext always writes).
foreach(required SOURCE_DIR OUTPUT XGETTEXT VERSION)
  if(NOT DEFINED ${required})
    message(FATAL_ERROR "MakePot.cmake needs -D${required}=...")
  endif()
endforeach()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h)
list(SORT sources)
string(REPLACE ";" "\n" source_list "${sources}")
get_filename_component(output_dir ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${output_dir})
file(WRITE ${OUTPUT}.files "${source_list}\n")

execute_process(
  COMMAND ${XGETTEXT}
    --language=C++ --from-code=UTF-8
    --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2
    --add-location=file --sort-output
    --package-name=brimel --package-version=${VERSION}
    --copyright-holder=Korvatin\ Brimel\ developers
    --msgid-bugs-address=dev@example.com
    --files-from=${OUTPUT}.files
    --output=${OUTPUT}
  WORKING_DIRECTORY ${SOURCE_DIR}
  RESULT_VARIABLE result)
file(REMOVE ${OUTPUT}.files)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "xgettext failed (${result})")
endif()
