# The unit tests run the information query against the simulator's unit in
# process, so they link its library; the end-to-end test runs the real vorn
# against the real vorn-sim on UDP loopback.
if(TARGET test_unit)
  target_link_libraries(test_unit PRIVATE vorn_sim)
  add_dependencies(test_unit vorn vorn-sim)
endif()
add_test(NAME vorn_info_panel_end_to_end
         COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/e2e_info.sh ${CMAKE_BINARY_DIR}/bin/vorn
                 ${CMAKE_BINARY_DIR}/bin/vorn-sim ${PROJECT_SOURCE_DIR}/sim/units)
set_tests_properties(vorn_info_panel_end_to_end PROPERTIES
  ENVIRONMENT "VORN_NET_LOOPBACK_ONLY=1;SDL_VIDEODRIVER=dummy" TIMEOUT 120)
