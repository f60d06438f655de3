# Writes OUT, the gzipped manual page of PROGRAM (NAME, SECTION, SUMMARY): the program's own
# --help text as its options, so the page cannot drift from the program, and the files and
# documents named by SEE_ALSO (separated by |; {prefix} becomes PREFIX). Run with cmake
# -DPROGRAM=... -DNAME=... -DSECTION=... -DSUMMARY=... -DVERSION=... -DSEE_ALSO=... -DPREFIX=...
# -DGZIP=... -DOUT=... -P this file.
cmake_minimum_required(VERSION 3.22)
execute_process(COMMAND ${PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE rc)
if(rc)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${rc}")
endif()
# roff: a backslash is \e, a minus sign \-, and a line may not start with a control character.
string(REPLACE "\\" "\\e" help "${help}")
string(REPLACE "-" "\\-" help "${help}")
string(REGEX REPLACE "(^|\n)([.'])" "\\1\\\\&\\2" help "${help}")
string(REGEX REPLACE "\n+$" "" help "${help}")
string(TOUPPER ${NAME} title)
string(REPLACE "-" "\\-" name_roff "${NAME}")
set(page ".TH ${title} ${SECTION} \"\" \"${NAME} ${VERSION}\"
.SH NAME
${name_roff} \\- ${SUMMARY}
.SH SYNOPSIS
.B ${name_roff}
[\\fIoptions\\fR]
.SH OPTIONS
.nf
${help}
.fi
.SH SEE ALSO
")
string(REPLACE "{prefix}" "${PREFIX}" see "${SEE_ALSO}")
string(REPLACE "|" "\n.br\n" see "${see}")
string(APPEND page "${see}\n")
get_filename_component(dir ${OUT} DIRECTORY)
file(MAKE_DIRECTORY ${dir})
file(WRITE ${OUT}.tmp "${page}")
execute_process(COMMAND ${GZIP} -9nc ${OUT}.tmp OUTPUT_FILE ${OUT} RESULT_VARIABLE rc)
file(REMOVE ${OUT}.tmp)
if(rc)
  message(FATAL_ERROR "gzip of ${OUT} failed: ${rc}")
endif()
