# Builds the link list of a small project, runs the layer check on its tree, which has one fault of each
# kind and each way of writing one, and fails unless the check fails and names every one of them.
execute_process(COMMAND ${CMAKE_COMMAND} -S ${FIXTURE} -B ${WORK} -DPARLUNE_CMAKE=${PARLUNE_CMAKE}
  OUTPUT_QUIET RESULT_VARIABLE configured)
if(NOT configured EQUAL 0)
  message(FATAL_ERROR "the fixture project did not configure")
endif()
execute_process(COMMAND ${CHECK} --src ${FIXTURE}/src --order ${FIXTURE}/layers.txt --links ${WORK}/layer-links.txt
  OUTPUT_VARIABLE out RESULT_VARIABLE status)
message("${out}")
if(NOT status EQUAL 1)
  message(FATAL_ERROR "the check ended with ${status}, not 1")
endif()
foreach(expected
    "src/low/Low.h:3: includes \"high/High.h\", but high stands above low"
    "src/low/Angle.h:2: includes \"high/High.h\", but high stands above low"
    "src/low/Dotted.h:2: includes \"low/../high/High.h\", but high stands above low"
    "src/low/sub/Deep.h:2: includes \"high/ui/View.h\", but high/ui stands above low"
    "folder loose has no place in the order"
    "low/sub is not a layer"
    "lib_low (low) links lib_high, but high stands above low"
    "lib_low_iface (low) links lib_high, but high stands above low"
    "lib_low_hands (low) links lib_high, but high stands above low"
    "libraries link in a cycle: lib_low lib_high lib_low"
    "10 fault(s)")
  string(FIND "${out}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not said: ${expected}")
  endif()
endforeach()
