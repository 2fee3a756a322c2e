# The production bench tests play the supplies, the unit and the JTAG target
# with the simulator's library.
if(TARGET test_production)
  target_link_libraries(test_production PRIVATE vorn_sim)
endif()
if(TARGET test_production)
  add_dependencies(test_production vorn vorn-sim)
endif()
vorn_script_test(vorn_bench_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_bench.sh
                 ${CMAKE_BINARY_DIR}/bin/vorn ${CMAKE_BINARY_DIR}/bin/vorn-sim)
