# The production tests run simulated units, the bench's supplies and the JTAG
# target in-process (vorn_sim), on UDP loopback and on pseudo-terminals (the
# bar-code scanner, the supplies).
if(TARGET test_production)
  target_link_libraries(test_production PRIVATE vorn_sim)
  add_dependencies(test_production vorn vorn-sim)
endif()
# The real programs: the build menu, the system configuration and a scanned board.
vorn_script_test(vorn_production_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_production.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units)
# The real programs in power supply mode with the bench's supply and target.
vorn_script_test(vorn_bench_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim)
# A whole board test with a debugger that hangs after the target set-up: the
# screen and the report say the same. (The script's other cases run the
# whole bench for minutes and are for checking by use.)
vorn_script_test(vorn_board_test_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_board_test.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim
                 ${PROJECT_SOURCE_DIR}/sim/units silent)
# vorn keeps its own UDP port 7550 here, so no two such runs overlap.
set_tests_properties(vorn_production_end_to_end vorn_bench_end_to_end vorn_board_test_end_to_end
                     PROPERTIES RESOURCE_LOCK vorn_udp_port_7550)
