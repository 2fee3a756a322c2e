# The checkout tests run a simulated unit in-process (vorn_sim) on UDP loopback.
if(TARGET test_checkout)
  target_link_libraries(test_checkout PRIVATE vorn_sim)
endif()
vorn_script_test(vorn_checkout_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_checkout.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_checkout_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
