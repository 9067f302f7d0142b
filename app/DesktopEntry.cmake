# Run by cmake --install: writes the menu entry, whose Exec line names the program by its
# installed path, and installs it. Expects vn_program (that path), vn_template, vn_work_dir
# (where the entry is written first) and vn_destination (its folder, without DESTDIR).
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
# Written under a name of its own for each destination: installs into two prefixes at
# once (the tests do) must not take each other's entry.
string(MD5 vn_entry_key "$ENV{DESTDIR}${vn_destination}")
set(vn_entry "${vn_work_dir}/vennora-${vn_entry_key}.desktop")
configure_file("${vn_template}" "${vn_entry}" @ONLY)
file(INSTALL DESTINATION "${vn_destination}" TYPE FILE FILES "${vn_entry}" RENAME vennora.desktop)
file(REMOVE "${vn_entry}")
