# Writes OUT (index.html) from the shell IN, with the program's script where it says so.
file(READ ${IN} html)
string(REPLACE "{{{ SCRIPT }}}" "<script async src=\"soulblast_web.js\"></script>" html "${html}")
file(WRITE ${OUT} "${html}")
