# Runs the console colour check under a pseudo-terminal (script), where wine
# gives the program a console, and fails unless it reports success. Arguments:
# -Demulator=... -Dprogram=... -Dreport=...
find_program(script_program script REQUIRED)
file(REMOVE "${report}")
execute_process(
  COMMAND "${script_program}" -qec "'${emulator}' '${program}' '${report}'" /dev/null
  INPUT_FILE /dev/null
  OUTPUT_QUIET
  RESULT_VARIABLE status
  TIMEOUT 60)
if(EXISTS "${report}")
  file(READ "${report}" seen)
else()
  set(seen "(no report written)\n")
endif()
message("${seen}")
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the console colour check failed (${status})")
endif()
