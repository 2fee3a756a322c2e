# The live-data tests read the simulator's telegrams and run the text view
# against its unit in process, so they link its library; the end-to-end test
# runs the real programs.
if(TARGET test_livedata)
  target_link_libraries(test_livedata PRIVATE vorn_sim)
  add_dependencies(test_livedata vorn vorn-sim)
endif()
vorn_script_test(vorn_livedata_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_livedata.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_livedata_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
vorn_script_test(vorn_graph_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_graph.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
set_tests_properties(vorn_graph_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
