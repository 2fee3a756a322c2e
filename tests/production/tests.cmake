# The production tests run simulated units in-process (vorn_sim), on UDP
# loopback and on pseudo-terminals (the bar-code scanner).
if(TARGET test_production)
  target_link_libraries(test_production PRIVATE vorn_sim)
endif()
# The real programs: the build menu, the system configuration and a scanned board.
vorn_script_test(vorn_production_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_production.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_production_end_to_end PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
