# cmake -DOUTPUT=<file.inc> -DINPUTS=<a.panel|b.panel> -P EmbedPanels.cmake
# Writes each panel template as PTX_PANEL_TEXT("<file name>", R"ptxpanel(<text>)ptxpanel"),
# so the program carries its panels without reading files at run time.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(content "// Generated from resources/panels/*.panel; do not edit.\n")
foreach(input ${INPUTS})
  file(READ ${input} text)
  string(FIND "${text}" ")ptxpanel\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${input} holds the raw string's closing sequence")
  endif()
  get_filename_component(name ${input} NAME)
  string(APPEND content "PTX_PANEL_TEXT(\"${name}\", R\"ptxpanel(${text})ptxpanel\")\n")
endforeach()
file(WRITE ${OUTPUT}.tmp "${content}")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)
