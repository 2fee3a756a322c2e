# The service tests run the commands against the simulated unit, so they
# link the simulator's library.
if(TARGET test_service)
  target_link_libraries(test_service PRIVATE vorn_sim)
endif()
if(TARGET test_service)
  add_dependencies(test_service vorn vorn-sim)
endif()
vorn_script_test(vorn_module_panel_end_to_end ${CMAKE_CURRENT_LIST_DIR}/e2e_module_panel.sh
                 ${CMAKE_BINARY_DIR}/bin ${PROJECT_SOURCE_DIR})
