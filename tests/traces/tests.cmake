# Every trace of this folder is replayed against the current build
# (replay_case.sh): vorn's bytes against the recorded requests, its screen
# and files against the recorded ones. tools/record_traces.sh records them.
file(GLOB vorn_traces CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.trace)
foreach(trace ${vorn_traces})
  get_filename_component(case_name ${trace} NAME_WE)
  vorn_script_test(trace_${case_name} ${CMAKE_CURRENT_LIST_DIR}/replay_case.sh
                   ${CMAKE_BINARY_DIR}/bin ${CMAKE_CURRENT_LIST_DIR}/${case_name})
endforeach()
