# The live-data tests read the simulator's telegrams and run the text view
# against its unit in process, so they link its library; the end-to-end test
# runs the real programs.
if(TARGET test_livedata)
  target_link_libraries(test_livedata PRIVATE vorn_sim)
  add_dependencies(test_livedata vorn vorn-sim)
endif()
# Each runs with vorn's link socket on its own UDP port 7550 (-U) and on one
# the system chooses (-U9), so no two such runs overlap; the live-data
# socket takes the port the script gives the unit's UDP channel.
foreach(variant "end_to_end;-U" "end_to_end_system_port;-U9")
  list(GET variant 0 suffix)
  list(GET variant 1 option)
  vorn_script_test(vorn_livedata_${suffix} ${CMAKE_CURRENT_LIST_DIR}/e2e_livedata.sh
                   ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                   ${PROJECT_SOURCE_DIR}/sim/units ${option})
  vorn_script_test(vorn_graph_${suffix} ${CMAKE_CURRENT_LIST_DIR}/e2e_graph.sh
                   ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                   ${PROJECT_SOURCE_DIR}/sim/units ${option})
  set_tests_properties(vorn_livedata_${suffix} vorn_graph_${suffix}
                       PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
endforeach()
