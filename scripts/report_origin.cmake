# Prints the exit origin of a run report, or fails when the report is missing or does
# not parse as JSON. Usage: cmake -DREPORT=path -P scripts/report_origin.cmake
if(NOT EXISTS "${REPORT}")
  message(FATAL_ERROR "no run report at ${REPORT}")
endif()
file(READ "${REPORT}" text)
string(JSON origin ERROR_VARIABLE error GET "${text}" exit_origin)
if(error)
  message(FATAL_ERROR "${REPORT}: ${error}")
endif()
message("${origin}")
