# The unit tests run the information query against the simulator's unit in
# process, so they link its library; the end-to-end test runs the real vorn
# against the real vorn-sim on UDP loopback.
if(TARGET test_unit)
  target_link_libraries(test_unit PRIVATE vorn_sim)
  add_dependencies(test_unit vorn vorn-sim)
endif()
vorn_script_test(vorn_info_panel_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_info.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_info_panel_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
