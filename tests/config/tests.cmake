# The configuration tests play the unit with the simulator's library; the
# end-to-end test runs the real vorn against the vorn-sim program.
if(TARGET test_config)
  target_link_libraries(test_config PRIVATE vorn_sim)
  add_dependencies(test_config vorn vorn-sim)
endif()
vorn_script_test(vorn_config_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_config.sh
                 ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR})
