# Runs the layer check on a small tree with one fault of each kind and fails unless the check fails and
# names every one of them.
execute_process(COMMAND ${CHECK} --src ${FIXTURE}/src --order ${FIXTURE}/layers.txt --links ${FIXTURE}/links.txt
  OUTPUT_VARIABLE out RESULT_VARIABLE status)
message("${out}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the check ended with ${status}, not 1")
endif()
foreach(expected
    "src/low/Low.h:3: includes \"high/High.h\", but high stands above low"
    "folder loose has no place in the order"
    "lib_low (low) links lib_high, but high stands above low"
    "libraries link in a cycle: lib_low lib_high lib_low"
    "4 fault(s)")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not said: ${expected}")
  endif()
endforeach()
