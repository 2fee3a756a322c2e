# The status tests run the status view against the simulator's unit in
# process, so they link its library.
if(TARGET test_status)
  target_link_libraries(test_status PRIVATE vorn_sim)
  add_dependencies(test_status vorn vorn-sim)
endif()
vorn_script_test(vorn_status_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_status.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_status_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
