# Assembles the served page in PAGE_DIR (page/ + dsp.wasm + the LAME script), writes the
# GResource description that embeds it, together with the window icon, in the executable, and
# lays out the program's resource folder with the finished manual.
file(REMOVE_RECURSE ${PAGE_DIR})
file(COPY ${SOURCE_DIR}/page/ DESTINATION ${PAGE_DIR})
file(COPY ${DSP_WASM} DESTINATION ${PAGE_DIR})
file(COPY ${LAME_SCRIPT} DESTINATION ${PAGE_DIR})

file(GLOB_RECURSE page_files RELATIVE ${PAGE_DIR} ${PAGE_DIR}/*)
list(SORT page_files)
set(xml "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<gresources>\n  <gresource prefix=\"/page\">\n")
foreach(f IN LISTS page_files)
  string(APPEND xml "    <file compressed=\"true\">${f}</file>\n")
endforeach()
string(APPEND xml "  </gresource>\n  <gresource prefix=\"/icons\">\n")
string(APPEND xml "    <file alias=\"icon-256.png\">${SOURCE_DIR}/icons/256x256.png</file>\n")
string(APPEND xml "  </gresource>\n</gresources>\n")
file(WRITE ${XML_OUT} "${xml}")

# The program's resource folder beside the executable.
file(REMOVE_RECURSE ${RESOURCE_DIR})
file(COPY ${SOURCE_DIR}/resources/ DESTINATION ${RESOURCE_DIR} PATTERN __pycache__ EXCLUDE)
file(COPY ${LAME_SCRIPT} DESTINATION ${RESOURCE_DIR})
# The manual, finished with the shortcut tables made from the page's shortcut table.
execute_process(COMMAND ${NODE} ${SOURCE_DIR}/scripts/write-manual.mjs ${RESOURCE_DIR} COMMAND_ERROR_IS_FATAL ANY)
