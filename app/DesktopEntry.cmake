# Run by cmake --install: writes the menu entry, whose Exec line names the program by its
# installed path. Expects vn_program (that path), vn_template and vn_output.
#
# A menu splits Exec at spaces and gives other characters their own meaning, so a path
# with anything but plain characters is quoted, with the escapes that a quoted argument
# and then the entry's string value each ask for; a literal % is always doubled.
set(vn_exec "${vn_program}")
if(NOT vn_exec MATCHES "^[A-Za-z0-9_./+,=@:%-]+$")
  string(REPLACE "\\" "\\\\" vn_exec "${vn_exec}")
  string(REPLACE "\"" "\\\"" vn_exec "${vn_exec}")
  string(REPLACE "`" "\\`" vn_exec "${vn_exec}")
  string(REPLACE "$" "\\$" vn_exec "${vn_exec}")
  string(REPLACE "\\" "\\\\" vn_exec "${vn_exec}")
  string(REPLACE "\n" "\\n" vn_exec "${vn_exec}")
  string(REPLACE "\t" "\\t" vn_exec "${vn_exec}")
  string(REPLACE "\r" "\\r" vn_exec "${vn_exec}")
  set(vn_exec "\"${vn_exec}\"")
endif()
string(REPLACE "%" "%%" vn_exec "${vn_exec}")
configure_file("${vn_template}" "${vn_output}" @ONLY)
