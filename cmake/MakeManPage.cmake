# Writes the manual page zonvert.1 from the tool's --help and --version
# when help2man is not installed: the help text as it is, preformatted,
# under the same NAME and the sections of zonvert.h2m.
#   cmake -DTOOL=zonvert -DOUTPUT=zonvert.1 -DNAME=text -DINCLUDE=zonvert.h2m -P MakeManPage.cmake
execute_process(COMMAND ${TOOL} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} --help failed (${status})")
endif()
execute_process(COMMAND ${TOOL} --version OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)

# roff: a backslash is written \e; a line starting with . or ' is guarded.
string(REPLACE "\\" "\\e" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")

# The sections of the help2man include file, "[NAME]" headers to .SH.
file(READ ${INCLUDE} extra)
string(REGEX REPLACE "(^|\n)\\[([A-Z ]+)\\]" "\\1.SH \"\\2\"" extra "${extra}")

file(WRITE ${OUTPUT}
".TH ZONVERT 1 \"\" \"${version}\" \"User Commands\"\n"
".SH NAME\n"
"zonvert \\- ${NAME}\n"
".SH DESCRIPTION\n"
".nf\n"
"${help}"
".fi\n"
"${extra}")
