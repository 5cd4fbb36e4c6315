# Makes the sample book with our own vev: a new book under the empty password, then the guide
# texts as records in the given order. Run with -P; the book appears only when every step worked.
#   VEV   the vev program
#   BOOK  the book to make
#   TEXTS the text files, separated by "|"
string(REPLACE "|" ";" texts "${TEXTS}")
set(partial "${BOOK}.partial.vev")
set(empty_password "${BOOK}.password")
file(REMOVE "${partial}")
file(WRITE "${empty_password}" "\n")

execute_process(COMMAND "${VEV}" new "${partial}" --password-stdin
                INPUT_FILE "${empty_password}" RESULT_VARIABLE failed ERROR_VARIABLE message)
if(NOT failed)
  execute_process(COMMAND "${VEV}" add "${partial}" ${texts} --password-stdin
                  INPUT_FILE "${empty_password}" RESULT_VARIABLE failed ERROR_VARIABLE message)
endif()
file(REMOVE "${empty_password}")
if(failed)
  file(REMOVE "${partial}")
  message(FATAL_ERROR "vev could not make the sample book: ${message}")
endif()
file(RENAME "${partial}" "${BOOK}")
