# Writes the desktop entry with the program's path filled in, escaped as the Desktop Entry
# Specification asks: the path quoted as one Exec argument when it holds a reserved character,
# and the value's own backslash escaping on top of that.
function(desktop_entry template program output)
  string(REPLACE "\\" "\\\\" try_exec "${program}")
  set(exec "${program}")
  if(exec MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
    string(REGEX REPLACE "([\"`$\\\\])" "\\\\\\1" exec "${exec}")
    set(exec "\"${exec}\"")
  endif()
  string(REPLACE "%" "%%" exec "${exec}")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  file(READ ${template} text)
  string(REPLACE "@EXEC@" "${exec}" text "${text}")
  string(REPLACE "@TRY_EXEC@" "${try_exec}" text "${text}")
  file(WRITE ${output} "${text}")
endfunction()
